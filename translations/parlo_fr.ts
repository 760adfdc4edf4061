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
<context>
    <name>cli</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 demande une valeur</translation>
    </message>
    <message>
        <source>%1 takes a number of lines, not &quot;%2&quot;</source>
        <translation>%1 attend un nombre de lignes, pas « %2 »</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>option inconnue %1</translation>
    </message>
    <message>
        <source>cannot read the authentication file %1: %2</source>
        <translation>impossible de lire le fichier d&apos;authentification %1 : %2</translation>
    </message>
    <message>
        <source>the authentication file %1 is refused: it holds a password, so it must be a file of yours that only you can read (chmod 600 %1)</source>
        <translation>le fichier d&apos;authentification %1 est refusé : il contient un mot de passe, il doit donc être un fichier à vous que vous seul pouvez lire (chmod 600 %1)</translation>
    </message>
    <message>
        <source>the authentication file %1 holds a line that is not &quot;name = value&quot;</source>
        <translation>le fichier d&apos;authentification %1 contient une ligne qui n&apos;est pas « name = value »</translation>
    </message>
    <message>
        <source>the authentication file %1 names no user (a line &quot;username = NAME&quot;)</source>
        <translation>le fichier d&apos;authentification %1 ne nomme aucun utilisateur (une ligne « username = NAME »)</translation>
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
        <translation>Usage : parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT
        parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME -
        parlo-cli [OPTION]... SERVERPATH tail [-n N] [--json] ROOM
        parlo-cli [OPTION]... SERVERPATH who [--json] ROOM
        parlo-cli [OPTION]... SERVERPATH rooms

  say    publie TEXT, sur une ligne, dans ROOM sous NICKNAME, avec ce nom de connexion ;
         avec - il publie chaque ligne de l&apos;entrée standard dès son arrivée, jusqu&apos;à sa fin
  tail   affiche les lignes publiées dans ROOM dès leur arrivée, les plus anciennes d&apos;abord,
         jusqu&apos;à interruption
  who    affiche la liste des membres de ROOM
  rooms  affiche les salons de la liste des salons et les salons qui existent

Les options peuvent figurer n&apos;importe où avant -- ; tout ce qui suit -- est pris tel quel.
  --password-file FILE          le mot de passe du salon : la première ligne de FILE
  -A, --authentication-file FILE  la connexion au partage : lignes username =, password =,
                                domain = dans FILE, que seul son propriétaire peut lire
  -n, --lines N                 tail : afficher d&apos;abord les N dernières lignes
      --json                    tail, who : un objet JSON par ligne
  -h, --help                    afficher cette aide et quitter
      --version                 afficher la version et quitter

Code de sortie : 0 fait, 1 échec ou refus, 2 mauvaise utilisation.
</translation>
    </message>
    <message>
        <source>Try &apos;parlo-cli --help&apos;.
</source>
        <translation>Essayez &apos;parlo-cli --help&apos;.
</translation>
    </message>
    <message>
        <source>%1 did not accept the login in %2</source>
        <translation>%1 n&apos;a pas accepté la connexion de %2</translation>
    </message>
    <message>
        <source>%1 asks for a user name and password; give them with -A FILE, or run parlo-cli on a terminal</source>
        <translation>%1 demande un nom d&apos;utilisateur et un mot de passe ; donnez-les avec -A FILE, ou lancez parlo-cli dans un terminal</translation>
    </message>
    <message>
        <source>User name for %1: </source>
        <translation>Nom d&apos;utilisateur pour %1 : </translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>Mot de passe : </translation>
    </message>
    <message>
        <source>the folder or share &quot;%1&quot; was not found</source>
        <translation>le dossier ou partage « %1 » est introuvable</translation>
    </message>
    <message>
        <source>no Chat folder found at &quot;%1&quot;: the server path leads to no store</source>
        <translation>aucun dossier Chat à « %1 » : le chemin du serveur ne mène à aucun stockage</translation>
    </message>
    <message>
        <source>the user %1 may not chat: an administrator has disabled this user</source>
        <translation>l&apos;utilisateur %1 ne peut pas discuter : un administrateur a désactivé cet utilisateur</translation>
    </message>
    <message>
        <source>there is no room &quot;%1&quot; at %2</source>
        <translation>il n&apos;y a pas de salon « %1 » sur %2</translation>
    </message>
    <message>
        <source>Password for the room %1: </source>
        <translation>Mot de passe du salon %1 : </translation>
    </message>
    <message>
        <source>the room &quot;%1&quot; has a password: give it with --password-file FILE, or run parlo-cli on a terminal</source>
        <translation>le salon « %1 » a un mot de passe : donnez-le avec --password-file FILE, ou lancez parlo-cli dans un terminal</translation>
    </message>
    <message>
        <source>wrong password for the room &quot;%1&quot;; %2 wrong passwords in succession block the user</source>
        <translation>mauvais mot de passe pour le salon « %1 » ; %2 mauvais mots de passe de suite bloquent l&apos;utilisateur</translation>
    </message>
    <message>
        <source>wrong password for the room &quot;%1&quot; for the third time in succession: the user %2 is blocked until an administrator lets it in again</source>
        <translation>mauvais mot de passe pour le salon « %1 » pour la troisième fois de suite : l&apos;utilisateur %2 est bloqué jusqu&apos;à ce qu&apos;un administrateur le laisse entrer à nouveau</translation>
    </message>
    <message>
        <source>the system is closed: %1</source>
        <translation>le système est fermé : %1</translation>
    </message>
    <message>
        <source>an administrator has fixed the nickname of %1: posting as &quot;%2&quot;</source>
        <translation>un administrateur a fixé le pseudo de %1 : publication sous « %2 »</translation>
    </message>
    <message>
        <source>the nickname is empty</source>
        <translation>le pseudo est vide</translation>
    </message>
    <message>
        <source>cannot read standard input: %1</source>
        <translation>impossible de lire l&apos;entrée standard : %1</translation>
    </message>
    <message>
        <source>the room is gone</source>
        <translation>le salon n&apos;existe plus</translation>
    </message>
    <message>
        <source>the server path &quot;%1&quot; names no share, or a port that is no number from 1 to 65535</source>
        <translation>le chemin du serveur « %1 » ne nomme aucun partage, ou un port qui n&apos;est pas un nombre de 1 à 65535</translation>
    </message>
    <message>
        <source>a server path and a command are needed</source>
        <translation>il faut un chemin de serveur et une commande</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>commande inconnue « %1 »</translation>
    </message>
    <message>
        <source>%1 takes no more words</source>
        <translation>%1 ne prend pas d&apos;autres mots</translation>
    </message>
    <message>
        <source>%1 takes %2</source>
        <translation>%1 attend %2</translation>
    </message>
    <message>
        <source>-n goes with tail</source>
        <translation>-n va avec tail</translation>
    </message>
    <message>
        <source>--json goes with tail and who</source>
        <translation>--json va avec tail et who</translation>
    </message>
    <message>
        <source>--password-file goes with a room</source>
        <translation>--password-file va avec un salon</translation>
    </message>
    <message>
        <source>the text is empty</source>
        <translation>le texte est vide</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>impossible de lire %1 : %2</translation>
    </message>
</context>
</TS>
