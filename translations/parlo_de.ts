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
<context>
    <name>cli</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>%1 takes a number of lines, not &quot;%2&quot;</source>
        <translation>%1 nimmt eine Zahl von Zeilen, nicht „%2“</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>cannot read the authentication file %1: %2</source>
        <translation>die Anmeldedatei %1 ist nicht lesbar: %2</translation>
    </message>
    <message>
        <source>the authentication file %1 is refused: it holds a password, so it must be a file of yours that only you can read (chmod 600 %1)</source>
        <translation>die Anmeldedatei %1 wird abgelehnt: sie enthält ein Passwort und muss daher eine Datei von Ihnen sein, die nur Sie lesen können (chmod 600 %1)</translation>
    </message>
    <message>
        <source>the authentication file %1 holds a line that is not &quot;name = value&quot;</source>
        <translation>die Anmeldedatei %1 enthält eine Zeile, die nicht „name = value“ lautet</translation>
    </message>
    <message>
        <source>the authentication file %1 names no user (a line &quot;username = NAME&quot;)</source>
        <translation>die Anmeldedatei %1 nennt keinen Benutzer (eine Zeile „username = NAME“)</translation>
    </message>
    <message>
        <source>Usage: parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT
       parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME -
       parlo-cli [OPTION]... SERVERPATH tail [-n N] [--json] ROOM
       parlo-cli [OPTION]... SERVERPATH who [--json] ROOM
       parlo-cli [OPTION]... SERVERPATH rooms

  say    posts TEXT, as one line, in ROOM under NICKNAME, as this login name;
         with - it posts each line of standard input as it arrives, until its end
  tail   prints the lines posted in ROOM as they arrive, oldest first, until interrupted
  who    prints the member list of ROOM
  rooms  prints the rooms of the room list and the rooms that exist

Options may stand anywhere before --; everything after -- is taken as it stands.
  --password-file FILE          the room&apos;s password: the first line of FILE
  -A, --authentication-file FILE  the share&apos;s login: username =, password =, domain =
                                lines in FILE, which only its owner may read
  -n, --lines N                 tail: print the last N lines first
      --json                    tail, who: one JSON object a line
  -h, --help                    show this help and exit
      --version                 show the version and exit

Exit status: 0 done, 1 failed or refused, 2 wrong use.
</source>
        <translation>Aufruf: parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT
        parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME -
        parlo-cli [OPTION]... SERVERPATH tail [-n N] [--json] ROOM
        parlo-cli [OPTION]... SERVERPATH who [--json] ROOM
        parlo-cli [OPTION]... SERVERPATH rooms

  say    postet TEXT als eine Zeile in ROOM unter NICKNAME, als dieser Anmeldename;
         mit - jede Zeile der Standardeingabe, sobald sie ankommt, bis zu deren Ende
  tail   gibt die in ROOM geposteten Zeilen aus, sobald sie ankommen, älteste zuerst,
         bis zum Abbruch
  who    gibt die Mitgliederliste von ROOM aus
  rooms  gibt die Räume der Raumliste und die vorhandenen Räume aus

Optionen dürfen überall vor -- stehen; alles nach -- wird genommen, wie es steht.
  --password-file FILE          das Passwort des Raums: die erste Zeile von FILE
  -A, --authentication-file FILE  die Anmeldung an der Freigabe: Zeilen username =,
                                password =, domain = in FILE, die nur ihr Besitzer lesen darf
  -n, --lines N                 tail: zuerst die letzten N Zeilen ausgeben
      --json                    tail, who: ein JSON-Objekt pro Zeile
  -h, --help                    diese Hilfe zeigen und beenden
      --version                 die Version zeigen und beenden

Exit-Status: 0 erledigt, 1 fehlgeschlagen oder abgelehnt, 2 falscher Aufruf.
</translation>
    </message>
    <message>
        <source>Try &apos;parlo-cli --help&apos;.
</source>
        <translation>Mehr dazu mit &apos;parlo-cli --help&apos;.
</translation>
    </message>
    <message>
        <source>%1 did not accept the login in %2</source>
        <translation>%1 hat die Anmeldung aus %2 nicht angenommen</translation>
    </message>
    <message>
        <source>%1 asks for a user name and password; give them with -A FILE, or run parlo-cli on a terminal</source>
        <translation>%1 verlangt einen Benutzernamen und ein Passwort; geben Sie sie mit -A FILE an, oder starten Sie parlo-cli in einem Terminal</translation>
    </message>
    <message>
        <source>User name for %1: </source>
        <translation>Benutzername für %1: </translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Passwort: </translation>
    </message>
    <message>
        <source>the folder or share &quot;%1&quot; was not found</source>
        <translation>der Ordner oder die Freigabe „%1“ wurde nicht gefunden</translation>
    </message>
    <message>
        <source>no Chat folder found at &quot;%1&quot;: the server path leads to no store</source>
        <translation>kein Chat-Ordner unter „%1“: der Serverpfad führt zu keinem Speicher</translation>
    </message>
    <message>
        <source>the user %1 may not chat: an administrator has disabled this user</source>
        <translation>der Benutzer %1 darf nicht chatten: ein Administrator hat diesen Benutzer gesperrt</translation>
    </message>
    <message>
        <source>there is no room &quot;%1&quot; at %2</source>
        <translation>es gibt keinen Raum „%1“ auf %2</translation>
    </message>
    <message>
        <source>Password for the room %1: </source>
        <translation>Passwort für den Raum %1: </translation>
    </message>
    <message>
        <source>the room &quot;%1&quot; has a password: give it with --password-file FILE, or run parlo-cli on a terminal</source>
        <translation>der Raum „%1“ hat ein Passwort: geben Sie es mit --password-file FILE an, oder starten Sie parlo-cli in einem Terminal</translation>
    </message>
    <message>
        <source>wrong password for the room &quot;%1&quot;; %2 wrong passwords in succession block the user</source>
        <translation>falsches Passwort für den Raum „%1“; %2 falsche Passwörter nacheinander sperren den Benutzer</translation>
    </message>
    <message>
        <source>wrong password for the room &quot;%1&quot; for the third time in succession: the user %2 is blocked until an administrator lets it in again</source>
        <translation>zum dritten Mal nacheinander ein falsches Passwort für den Raum „%1“: der Benutzer %2 ist gesperrt, bis ein Administrator ihn wieder zulässt</translation>
    </message>
    <message>
        <source>the system is closed: %1</source>
        <translation>das System ist geschlossen: %1</translation>
    </message>
    <message>
        <source>an administrator has fixed the nickname of %1: posting as &quot;%2&quot;</source>
        <translation>ein Administrator hat den Spitznamen von %1 festgelegt: gepostet wird als „%2“</translation>
    </message>
    <message>
        <source>the nickname is empty</source>
        <translation>der Spitzname ist leer</translation>
    </message>
    <message>
        <source>cannot read standard input: %1</source>
        <translation>die Standardeingabe ist nicht lesbar: %1</translation>
    </message>
    <message>
        <source>the room is gone</source>
        <translation>der Raum ist verschwunden</translation>
    </message>
    <message>
        <source>the server path &quot;%1&quot; names no share, or a port that is no number from 1 to 65535</source>
        <translation>der Serverpfad „%1“ nennt keine Freigabe oder einen Port, der keine Zahl von 1 bis 65535 ist</translation>
    </message>
    <message>
        <source>a server path and a command are needed</source>
        <translation>ein Serverpfad und ein Befehl werden gebraucht</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>%1 takes no more words</source>
        <translation>%1 nimmt keine weiteren Wörter</translation>
    </message>
    <message>
        <source>%1 takes %2</source>
        <translation>%1 nimmt %2</translation>
    </message>
    <message>
        <source>-n goes with tail</source>
        <translation>-n gehört zu tail</translation>
    </message>
    <message>
        <source>--json goes with tail and who</source>
        <translation>--json gehört zu tail und who</translation>
    </message>
    <message>
        <source>--password-file goes with a room</source>
        <translation>--password-file gehört zu einem Raum</translation>
    </message>
    <message>
        <source>the text is empty</source>
        <translation>der Text ist leer</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 ist nicht lesbar: %2</translation>
    </message>
</context>
</TS>
