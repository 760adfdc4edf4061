<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>app::CommandLine</name>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>unerwartetes Argument &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>Option &apos;%1&apos; nimmt keinen Wert</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>Option &apos;%1&apos; braucht einen Wert</translation>
    </message>
    <message>
        <source>Try &apos;parlo --help&apos; for more information.
</source>
        <translation>Mehr dazu mit &apos;parlo --help&apos;.
</translation>
    </message>
    <message>
        <source>Usage: parlo [--new-instance]
Chat rooms for an office network, kept in shared folders.

Options:
  --new-instance  start another copy even when one already runs for this user
  -h, --help      show this help and exit
  --version       show the version and exit

The standard options of the Qt toolkit (-platform, -style, -display, ...) are accepted too.
</source>
        <translation>Aufruf: parlo [--new-instance]
Chaträume für ein Büronetz, abgelegt in freigegebenen Ordnern.

Optionen:
  --new-instance  eine weitere Kopie starten, auch wenn schon eine für diesen Benutzer läuft
  -h, --help      diese Hilfe zeigen und beenden
  --version       die Version zeigen und beenden

Die üblichen Optionen des Qt-Toolkits (-platform, -style, -display, ...) werden auch angenommen.
</translation>
    </message>
</context>
</TS>
