// parlo-cli: a room from the command line, for scripts and bots, on the same engine as the program.
#include "engine/Room.h"
#include "platform/LoginName.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

enum Exit { Success = 0, Failure = 1, Usage = 2 };

const char* const usageText =
    "Usage: parlo-cli SERVERPATH say ROOM NICKNAME TEXT\n"
    "       parlo-cli SERVERPATH tail ROOM\n"
    "       parlo-cli SERVERPATH who ROOM\n"
    "\n"
    "  say    posts TEXT, as one line, in ROOM under NICKNAME, as this login name\n"
    "  tail   prints the lines posted in ROOM as they arrive, oldest first, until interrupted\n"
    "  who    prints the member list of ROOM\n"
    "\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

void out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString& text)
{
    std::fputs(("parlo-cli: " + text + "\n").toLocal8Bit().constData(), stderr);
}

int usage(const QString& problem)
{
    err(problem);
    std::fputs("Try 'parlo-cli --help'.\n", stderr);
    return Usage;
}

// A line typed on the terminal; without echo for a password. Nothing when stdin is no terminal.
std::optional<QString> askTerminal(const QString& question, bool secret)
{
    std::fputs(question.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios saved{};
    const bool quiet = secret && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    char buffer[1024];
    const bool read = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!read)
        return std::nullopt;
    QString line = QString::fromLocal8Bit(buffer);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

// A share that lets no guests in: asked on the terminal, never taken from the environment or the
// command line, where other users and logs could see it.
std::optional<store::SmbCredentials> askShareLogin(const QString& share)
{
    if (!isatty(STDIN_FILENO)) {
        err(QStringLiteral("%1 asks for a user name and password; run parlo-cli on a terminal to give them")
                .arg(share));
        return std::nullopt;
    }
    const std::optional<QString> user = askTerminal(QStringLiteral("User name for %1: ").arg(share), false);
    if (!user)
        return std::nullopt;
    const std::optional<QString> password = askTerminal(QStringLiteral("Password: "), true);
    if (!password)
        return std::nullopt;
    return store::SmbCredentials{*user, {}, *password, false};
}

// The lines of `bytes` (newest first, as stored) printed oldest first.
void printOldestFirst(const QByteArray& bytes, const store::text::Codec& codec)
{
    QList<QByteArray> lines = bytes.split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        QByteArray text = *line;
        if (text.endsWith('\r'))
            text.chop(1);
        if (!text.isEmpty())
            out(store::text::withStandIns(codec.decodeLine(text)) + '\n');
    }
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

class Cli {
public:
    Cli(const QString& server) : store_(backends_), room_(store_), server_(store::storedServerPath(server))
    {
        backends_.setCredentialsPrompt(askShareLogin);
    }

    int run(const QString& command, const QStringList& arguments);

private:
    bool seat(const QString& roomName, const QString& nickname = {});
    int say(const QString& nickname, const QString& text);
    int who();
    int tail();

    store::Backends backends_;
    store::Store store_;
    engine::Room room_;
    QString server_;
    QString loginName_ = platform::loginName();
};

bool Cli::seat(const QString& roomName, const QString& nickname)
{
    room_.setSeat({server_, roomName, nickname, loginName_});
    if (room_.exists())
        return true;
    err(QStringLiteral("there is no room \"%1\" at %2").arg(roomName, server_));
    return false;
}

int Cli::say(const QString& nickname, const QString& text)
{
    const store::StorePath record = store::paths::userRecord(server_, loginName_);
    store::ensureUserRecord(store_, server_, loginName_);
    const store::StartupRights rights = store::startupRights(store::readUserRecord(store_, record), loginName_);
    if (rights.access == store::Access::Disabled) {
        err(QStringLiteral("the user %1 may not chat: an administrator has disabled this user").arg(loginName_));
        return Failure;
    }
    if (!rights.administrator) {
        store::global::ensure(store_, server_);
        const QString enabled = store::global::enabledLine(store_, server_);
        if (!store::global::isOpen(enabled)) {
            err(QStringLiteral("the system is closed: %1").arg(enabled));
            return Failure;
        }
    }
    QString name = nickname;
    if (rights.access == store::Access::FixedNickname && rights.fixedNickname != nickname) {
        name = rights.fixedNickname;
        err(QStringLiteral("an administrator has fixed the nickname of %1: posting as \"%2\"").arg(loginName_, name));
    }
    const QString problem = store::text::oneLineProblem(name, QStringLiteral("nickname"));
    if (!problem.isEmpty() || name.isEmpty()) {
        err(problem.isEmpty() ? QStringLiteral("the nickname is empty") : problem);
        return Failure;
    }
    if (!seat(room_.seat().room, name))
        return Failure;
    room_.post(text);
    return Success;
}

int Cli::who()
{
    for (const QString& entry : store::rooms::readMembers(store_, server_, room_.seat().room).items)
        out(store::text::withStandIns(entry) + '\n');
    return Success;
}

int Cli::tail()
{
    room_.enter();
    QObject::connect(&room_, &engine::Room::transcriptChanged, [this](const QByteArray& transcript,
                                                                     const store::text::TranscriptChange& change) {
        using Kind = store::text::TranscriptChange::Kind;
        printOldestFirst(change.kind == Kind::NewHead ? change.head(transcript) : transcript, store_.codec());
    });
    QObject::connect(&room_, &engine::Room::failed, [](const QString& message) { err(message); });
    QObject::connect(&room_, &engine::Room::roomGone, [] {
        err(QStringLiteral("the room is gone"));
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

int Cli::run(const QString& command, const QStringList& arguments)
{
    if (backends_.reach(server_).place.kind == store::RootPlace::Kind::Nowhere)
        return usage(QStringLiteral("the server path \"%1\" names no share, or a port that is no number "
                                    "from 1 to 65535")
                         .arg(server_));
    try {
        if (!seat(arguments.value(0)))
            return Failure;
        if (command == QLatin1String("say"))
            return say(arguments.at(1), arguments.at(2));
        if (command == QLatin1String("who"))
            return who();
        return tail();
    } catch (const store::StoreError& error) {
        err(error.message());
        return Failure;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help"))) {
        std::fputs(usageText, stdout);
        return Success;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        out(QStringLiteral("parlo-cli %1\n").arg(QStringLiteral(PARLO_VERSION)));
        return Success;
    }
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--")))
            return usage(QStringLiteral("unknown option %1").arg(argument));
    }
    if (arguments.size() < 2)
        return usage(QStringLiteral("a server path and a command are needed"));
    const QString server = arguments.takeFirst();
    const QString command = arguments.takeFirst();
    const int wanted = command == QLatin1String("say") ? 3 : 1;
    if (command != QLatin1String("say") && command != QLatin1String("tail") && command != QLatin1String("who"))
        return usage(QStringLiteral("unknown command \"%1\"").arg(command));
    if (arguments.size() != wanted)
        return usage(QStringLiteral("%1 takes %2").arg(command, wanted == 3 ? QStringLiteral("ROOM NICKNAME TEXT")
                                                                            : QStringLiteral("ROOM")));
    Cli cli(server);
    return cli.run(command, arguments);
}
