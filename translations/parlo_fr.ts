<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>app::CommandLine</name>
    <message>
        <source>unexpected argument &apos;%1&apos;</source>
        <translation>argument inattendu « %1 »</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>l’option « %1 » ne prend pas de valeur</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>l’option « %1 » demande une valeur</translation>
    </message>
    <message>
        <source>Try &apos;parlo --help&apos; for more information.
</source>
        <translation>Pour en savoir plus : « parlo --help ».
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
        <translation>Usage : parlo [--new-instance]
Salons de discussion pour un réseau de bureau, conservés dans des dossiers partagés.

Options :
  --new-instance  démarrer une autre copie même si une copie tourne déjà pour cet utilisateur
  -h, --help      afficher cette aide et quitter
  --version       afficher la version et quitter

Les options standard de la boîte à outils Qt (-platform, -style, -display, ...) sont aussi acceptées.
</translation>
    </message>
</context>
</TS>
