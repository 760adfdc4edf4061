// parlo-cli: a room from the command line, for scripts and bots, on the same engine as the program.
#include "cli/Arguments.h"
#include "cli/AuthenticationFile.h"
#include "cli/JsonLines.h"
#include "cli/PasswordFailures.h"
#include "cli/Terminal.h"
#include "engine/Room.h"
#include "engine/RoomPassword.h"
#include "platform/Keyring.h"
#include "platform/LoginName.h"
#include "platform/Translations.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace cli {
namespace {

// The help, one text so that a translation can align its columns as a whole.
const char* const usageText = QT_TRANSLATE_NOOP("cli",
    "Usage: parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT\n"
    "       parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME -\n"
    "       parlo-cli [OPTION]... SERVERPATH tail [-n N] [--json] ROOM\n"
    "       parlo-cli [OPTION]... SERVERPATH who [--json] ROOM\n"
    "       parlo-cli [OPTION]... SERVERPATH rooms\n"
    "\n"
    "  say    posts TEXT, as one line, in ROOM under NICKNAME, as this login name;\n"
    "         with - it posts each line of standard input as it arrives, until its end\n"
    "  tail   prints the lines posted in ROOM as they arrive, oldest first, until interrupted\n"
    "  who    prints the member list of ROOM\n"
    "  rooms  prints the rooms of the room list and the rooms that exist\n"
    "\n"
    "Options may stand anywhere before --; everything after -- is taken as it stands.\n"
    "  --password-file FILE          the room's password: the first line of FILE\n"
    "  -A, --authentication-file FILE  the share's login: username =, password =, domain =\n"
    "                                lines in FILE, which only its owner may read\n"
    "  -n, --lines N                 tail: print the last N lines first\n"
    "      --json                    tail, who: one JSON object a line\n"
    "  -h, --help                    show this help and exit\n"
    "      --version                 show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed or refused, 2 wrong use.\n");

int usage(const QString& problem)
{
    err(problem);
    std::fputs(Text::tr("Try 'parlo-cli --help'.\n").toLocal8Bit().constData(), stderr);
    return Usage;
}

// Ends the event loop on an interrupt (Ctrl-C) or a request to end, with the code a shell reports
// for a program that signal ended (128 + the signal), so the watcher stops and output is flushed
// first. A signal the caller ignores (a background job's interrupt) stays ignored.
class EndOnSignals {
public:
    EndOnSignals()
    {
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier_.emplace(pipe_[0], QSocketNotifier::Read);
        QObject::connect(&*notifier_, &QSocketNotifier::activated, [] {
            unsigned char signal = 0;
            if (read(pipe_[0], &signal, 1) == 1)
                QCoreApplication::exit(128 + signal);
        });
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            struct sigaction before {};
            if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
                sigaction(signal, &action, nullptr);
        }
    }

private:
    static void onSignal(int signal)
    {
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(pipe_[1], &byte, 1);
    }

    static inline int pipe_[2] = {-1, -1};
    std::optional<QSocketNotifier> notifier_;
};

// Where say's text stands among the words: SERVERPATH say ROOM NICKNAME TEXT.
constexpr qsizetype textWord = 4;

// A refusal already told on standard error: the command ends with Failure.
struct Refused {};

class Cli {
public:
    Cli(const Arguments& arguments);

    int run();

private:
    bool prepareLogins();
    void checkStore();
    store::StartupRights rights();
    void seat(const QString& roomName);
    void unlock(const QString& roomName);
    int say(const QString& nickname, const QString& text);
    int sayEachLine();
    int who();
    int tail();
    int rooms();
    void printLines(const QByteArray& newestFirst, std::optional<int> last = std::nullopt);

    const Arguments& arguments_;
    store::Backends backends_;
    store::Store store_;
    engine::Room room_;
    QString server_;
    QString loginName_ = platform::loginName();
};

Cli::Cli(const Arguments& arguments)
    : arguments_(arguments), store_(backends_), room_(store_), server_(store::storedServerPath(arguments.words.at(0)))
{
}

// How shares that let no guests in are logged in to: with the login file given, else with what the
// keyring remembers, the Kerberos ticket, or what is typed on the terminal. False, said on standard
// error, when the login file cannot be used.
bool Cli::prepareLogins()
{
    const QString& fileName = arguments_.authenticationFile;
    if (!fileName.isEmpty()) {
        QString problem;
        const std::optional<store::SmbCredentials> login = readAuthenticationFile(fileName, problem);
        if (!login) {
            err(problem);
            return false;
        }
        backends_.setKeyring(std::make_shared<AuthenticationFileLogin>(*login));
        // Nothing else is tried once the share refused the file's login.
        backends_.setCredentialsPrompt([fileName](const QString& share) -> std::optional<store::SmbCredentials> {
            err(Text::tr("%1 did not accept the login in %2").arg(share, fileName));
            return std::nullopt;
        });
        return true;
    }
    backends_.setKeyring(std::make_shared<platform::DesktopKeyring>());
    // Asked on the terminal, never taken from the environment or the command line, where other
    // users and logs could see it.
    backends_.setCredentialsPrompt([](const QString& share) -> std::optional<store::SmbCredentials> {
        if (!isatty(STDIN_FILENO)) {
            err(Text::tr("%1 asks for a user name and password; give them with -A FILE, or run "
                         "parlo-cli on a terminal")
                    .arg(share));
            return std::nullopt;
        }
        const std::optional<QString> user = askTerminal(Text::tr("User name for %1: ").arg(share), false);
        const std::optional<QString> password =
            user ? askTerminal(Text::tr("Password: "), true) : std::nullopt;
        if (!password)
            return std::nullopt;
        return store::SmbCredentials{*user, {}, *password, false};
    });
    return true;
}

// The server path leads to a store: its folder or share is there and holds the Chat folder.
void Cli::checkStore()
{
    const store::RootPlace place = backends_.reach(server_).place;
    const bool onThisMachine =
        place.kind == store::RootPlace::Kind::LocalFolder || place.kind == store::RootPlace::Kind::MountedShare;
    const bool found =
        onThisMachine ? QFileInfo(place.folder).isDir() : store_.folderExists(store::StorePath{server_, {}});
    if (!found) {
        err(Text::tr("the folder or share \"%1\" was not found").arg(server_));
        throw Refused{};
    }
    const store::StorePath chatFolder = store::paths::chatFolder(server_);
    if (!store_.folderExists(chatFolder)) {
        err(Text::tr("no Chat folder found at \"%1\": the server path leads to no store")
                .arg(store_.display(chatFolder)));
        throw Refused{};
    }
}

store::StartupRights Cli::rights()
{
    store::ensureUserRecord(store_, server_, loginName_);
    const store::StartupRights rights =
        store::startupRights(store::readUserRecord(store_, store::paths::userRecord(server_, loginName_)), loginName_);
    if (rights.access == store::Access::Disabled) {
        err(Text::tr("the user %1 may not chat: an administrator has disabled this user").arg(loginName_));
        throw Refused{};
    }
    return rights;
}

void Cli::seat(const QString& roomName)
{
    room_.setSeat({server_, roomName, {}, loginName_});
    if (room_.exists())
        return;
    err(Text::tr("there is no room \"%1\" at %2").arg(roomName, server_));
    throw Refused{};
}

// A room with a password is entered with it, by the rule the window keeps: a wrong one counts
// toward blocking the user, here from one run to the next.
void Cli::unlock(const QString& roomName)
{
    const std::optional<QString> stored = store::rooms::readPassword(store_, server_, roomName);
    if (!stored)
        return;
    const bool administrator = rights().administrator;
    std::optional<QString> given;
    QString problem;
    if (!arguments_.passwordFile.isEmpty())
        given = firstLineOf(arguments_.passwordFile, problem);
    else
        given = askTerminal(Text::tr("Password for the room %1: ").arg(shown(roomName)), true);
    if (!given) {
        err(problem.isEmpty() ? Text::tr("the room \"%1\" has a password: give it with --password-file "
                                         "FILE, or run parlo-cli on a terminal")
                                    .arg(roomName)
                              : problem);
        throw Refused{};
    }
    // A password that could never be in the file is not a guess: nothing is counted.
    if (!store::text::isOneLine(*given)) {
        err(store::text::oneLineProblem(*given, QStringLiteral("password")));
        throw Refused{};
    }
    PasswordFailures failures(server_, loginName_);
    engine::RoomPasswordAttempts attempts;
    attempts.setCounts(failures.load(roomName));
    const engine::RoomPasswordAttempts::Outcome outcome = attempts.attempt(roomName, *given, *stored, administrator);
    failures.save(roomName, attempts.failures(roomName));
    switch (outcome) {
    case engine::RoomPasswordAttempts::Outcome::Right:
        return;
    case engine::RoomPasswordAttempts::Outcome::Wrong:
        err(Text::tr("wrong password for the room \"%1\"; %2 wrong passwords in succession block the user")
                .arg(roomName)
                .arg(engine::RoomPasswordAttempts::wrongBeforeBlock));
        throw Refused{};
    case engine::RoomPasswordAttempts::Outcome::Blocking:
        engine::blockUser(store_, server_, loginName_);
        err(Text::tr("wrong password for the room \"%1\" for the third time in succession: the user %2 is "
                     "blocked until an administrator lets it in again")
                .arg(roomName, loginName_));
        throw Refused{};
    }
}

int Cli::say(const QString& nickname, const QString& text)
{
    const store::StartupRights rights = this->rights();
    if (!rights.administrator) {
        store::global::ensure(store_, server_);
        const QString enabled = store::global::enabledLine(store_, server_);
        if (!store::global::isOpen(enabled)) {
            err(Text::tr("the system is closed: %1").arg(shown(enabled)));
            return Failure;
        }
    }
    QString name = nickname;
    if (rights.access == store::Access::FixedNickname && rights.fixedNickname != nickname) {
        name = rights.fixedNickname;
        err(Text::tr("an administrator has fixed the nickname of %1: posting as \"%2\"")
                .arg(loginName_, shown(name)));
    }
    const QString problem = store::text::oneLineProblem(name, QStringLiteral("nickname"));
    if (!problem.isEmpty() || name.isEmpty()) {
        err(problem.isEmpty() ? Text::tr("the nickname is empty") : problem);
        return Failure;
    }
    unlock(room_.seat().room);
    room_.setSeat({server_, room_.seat().room, name, loginName_});
    // "-" after "--" is a text like any other.
    if (text == QLatin1String("-") && !arguments_.isAsGiven(textWord))
        return sayEachLine();
    room_.post(text);
    return Success;
}

// Each line of standard input, posted as soon as it is read, not when the input ends; blank lines
// are passed over.
int Cli::sayEachLine()
{
    // One line is at most this long; a longer one goes in as several.
    constexpr qsizetype longestLine = 64 * 1024;
    QByteArray pending;
    const auto postLine = [this](QByteArray line) {
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromLocal8Bit(line);
        if (!text.trimmed().isEmpty())
            room_.post(text);
    };
    for (;;) {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            err(Text::tr("cannot read standard input: %1").arg(qt_error_string(errno)));
            return Failure;
        }
        if (got == 0) {
            postLine(pending);
            return Success;
        }
        pending.append(buffer, got);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0 || pending.size() >= longestLine;) {
            const qsizetype length = end >= 0 ? end + 1 : longestLine;
            postLine(pending.left(length));
            pending.remove(0, length);
        }
    }
}

// The lines of `newestFirst` (as stored) printed oldest first; with `last`, only that many of the newest.
void Cli::printLines(const QByteArray& newestFirst, std::optional<int> last)
{
    QList<QByteArray> lines = store::text::lines(newestFirst);
    if (last && lines.size() > *last)
        lines.resize(*last);
    // Lines have no time of their own: the time they were read, with its offset from UTC.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime readAt = now.toOffsetFromUtc(now.offsetFromUtc());
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->isEmpty())
            continue;
        const QString text = store_.codec().decodeLine(*line);
        out(arguments_.json ? transcriptLineJson(room_.seat().room, text, readAt) : shown(text) + '\n');
    }
}

int Cli::who()
{
    for (const QString& entry : store::rooms::readMembers(store_, server_, room_.seat().room).items)
        out(arguments_.json ? memberJson(room_.seat().room, entry) : shown(entry) + '\n');
    return Success;
}

int Cli::rooms()
{
    QStringList listed = store::rooms::readRoomList(store_, server_).items;
    QStringList unlisted;
    for (QString file : store_.listFiles(store::paths::roomsFolder(server_), QStringLiteral(".txt"))) {
        file.chop(4);
        if (!listed.contains(file, Qt::CaseInsensitive))
            unlisted.append(file);
    }
    unlisted.sort(Qt::CaseInsensitive);
    for (const QString& name : listed + unlisted)
        out(shown(name) + '\n');
    return Success;
}

int Cli::tail()
{
    const QByteArray there = room_.enter();
    if (arguments_.lastLines)
        printLines(there, arguments_.lastLines);
    QObject::connect(&room_, &engine::Room::transcriptChanged, [this](const QByteArray& transcript,
                                                                     const store::text::TranscriptChange& change) {
        using Kind = store::text::TranscriptChange::Kind;
        printLines(change.kind == Kind::NewHead ? change.head(transcript) : transcript);
    });
    QObject::connect(&room_, &engine::Room::failed, [](const QString& message) { err(message); });
    QObject::connect(&room_, &engine::Room::roomGone, [] {
        err(Text::tr("the room is gone"));
        QCoreApplication::exit(Failure);
    });
    QObject::connect(&room_, &engine::Room::transcriptNoticed, &room_, &engine::Room::pollTranscript);
    // The fallback for shares without notification and for missed events.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &room_, &engine::Room::pollTranscript);
    QObject::connect(&room_, &engine::Room::watchingChanged, &poll, [&poll](bool watching) {
        poll.setInterval(engine::Room::pollPeriods(watching).transcriptMs);
    });
    poll.start(engine::Room::pollPeriods(false).transcriptMs);
    room_.watchChanges(backends_.reach(server_));
    EndOnSignals endOnSignals;
    const int code = QCoreApplication::exec();
    room_.stopWatching();
    return code;
}

int Cli::run()
{
    if (backends_.reach(server_).place.kind == store::RootPlace::Kind::Nowhere)
        return usage(Text::tr("the server path \"%1\" names no share, or a port that is no number "
                              "from 1 to 65535")
                         .arg(server_));
    if (!prepareLogins())
        return Failure;
    const QString& command = arguments_.words.at(1);
    try {
        checkStore();
        if (command == QLatin1String("rooms"))
            return rooms();
        seat(arguments_.words.at(2));
        if (command == QLatin1String("say"))
            return say(arguments_.words.at(3), arguments_.words.at(textWord));
        unlock(room_.seat().room);
        if (command == QLatin1String("who"))
            return who();
        return tail();
    } catch (const store::StoreError& error) {
        err(error.message());
    } catch (const Refused&) {
    }
    return Failure;
}

// Empty when the command's words and options fit together; otherwise what is wrong.
QString misuse(const Arguments& arguments)
{
    if (arguments.words.size() < 2)
        return Text::tr("a server path and a command are needed");
    const QString& command = arguments.words.at(1);
    const QHash<QString, QString> takes = {{QStringLiteral("say"), QStringLiteral("ROOM NICKNAME TEXT")},
                                           {QStringLiteral("tail"), QStringLiteral("ROOM")},
                                           {QStringLiteral("who"), QStringLiteral("ROOM")},
                                           {QStringLiteral("rooms"), QString()}};
    if (!takes.contains(command))
        return Text::tr("unknown command \"%1\"").arg(command);
    const QString wanted = takes.value(command);
    if (arguments.words.size() - 2 != (wanted.isEmpty() ? 0 : wanted.count(' ') + 1))
        return wanted.isEmpty() ? Text::tr("%1 takes no more words").arg(command)
                                : Text::tr("%1 takes %2").arg(command, wanted);
    if (arguments.lastLines && command != QLatin1String("tail"))
        return Text::tr("-n goes with tail");
    if (arguments.json && command != QLatin1String("tail") && command != QLatin1String("who"))
        return Text::tr("--json goes with tail and who");
    if (!arguments.passwordFile.isEmpty() && command == QLatin1String("rooms"))
        return Text::tr("--password-file goes with a room");
    if (command == QLatin1String("say") && arguments.words.at(textWord).trimmed().isEmpty())
        return Text::tr("the text is empty");
    return {};
}

} // namespace
} // namespace cli

int main(int argc, char* argv[])
{
    using namespace cli;
    QCoreApplication application(argc, argv);
    platform::installTranslation(application);
    Arguments arguments;
    const QString problem = parseArguments(QCoreApplication::arguments().mid(1), arguments);
    if (!problem.isEmpty())
        return usage(problem);
    if (arguments.help) {
        out(Text::tr(usageText));
        return Success;
    }
    if (arguments.version) {
        out(QStringLiteral("parlo-cli %1\n").arg(QStringLiteral(PARLO_VERSION)));
        return Success;
    }
    const QString wrong = misuse(arguments);
    if (!wrong.isEmpty())
        return usage(wrong);
    Cli cli(arguments);
    return cli.run();
}
