/*
 * Tests the command-line client by starting its built binary as a child process against a store in
 * a temporary folder or on the test run's Samba share, then reading the store back through
 * store::Store to see what it wrote. prepare fixes each child's environment, cli runs one to its
 * end with optional standard input, readUntil and tailSeesNewLines follow tail processes that
 * never end on their own, and cliOnTerminal gives the child a pseudo-terminal for password
 * prompts. CliTest makes room Lobby in a folder, while CliShareTest builds a store without a Users
 * folder on the share. Exit code 0 is success, 1 a refusal or failure, and 2 wrong use.
 */
#include "FolderStore.h"
#include "QtPrinters.h"
#include "SambaFixture.h"
#include "platform/LoginName.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The upper bound for every wait on a child; waits return as soon as their condition holds, so
// passing tests take far less.
constexpr int patienceMs = 20000;
// What a Unix shell reports for a program that ended on an interrupt.
constexpr int interruptedCode = 128 + SIGINT;

// The whole standard output and error of one finished run, with its exit code.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The client's surroundings in a test: a private folder of the test's own (where wrong room
// passwords are counted between runs), no desktop keyring, and English, which the tests compare,
// whatever language the machine speaks.
void prepare(QProcess& process, const QProcessEnvironment& more = {})
{
    // Static, so one runtime folder serves every run in this test binary: a wrong-password count
    // left there by one run is seen by the next, which ARoomPasswordNeedsIt relies on.
    static QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and LC_MESSAGES, and LANGUAGE is removed because under C.UTF-8 it
    // would still pick a translation, as TranslationTest's LanguageUnderCUtf8 case shows.
    environment.insert("LC_ALL", "C.UTF-8");
    environment.remove("LANGUAGE");
    // `more` is applied after the language settings, so CliLanguage can blank LC_ALL and restore
    // LANGUAGE, but before XDG_RUNTIME_DIR and the bus variable, which a caller therefore cannot
    // override.
    for (const QString& name : more.keys())
        environment.insert(name, more.value(name));
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(environment);
}

// Runs the client to its end, with `input` on its standard input.
CliRun cli(const QStringList& arguments, const QByteArray& input = {}, const QProcessEnvironment& more = {})
{
    QProcess process;
    prepare(process, more);
    // With no input, standard input is the null device: the client sees end of input at once
    // instead of inheriting the test's, and has no terminal to prompt on, so password prompts fail
    // rather than hang.
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(PARLO_CLI_PATH, arguments);
    // Closing the write channel sends end of file; a client reading text from "-" would otherwise
    // wait until the timeout.
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // A timeout fails the test, yet whatever output was read is still returned.
    EXPECT_TRUE(process.waitForFinished(patienceMs));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Reads what `process` prints until `seen` holds `text` or `ms` have passed.
bool readUntil(QProcess& process, QString& seen, const QString& text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        // Each wait lasts at most 100 ms and at least 1 ms: with 250 ms left it waits 100, and
        // with 0 left it waits 1 rather than passing 0, or -1, which would mean no limit.
        if (process.waitForReadyRead(int(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime())))))
            seen += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    // `seen` keeps everything read, including output past `text`, so callers can compare the whole
    // of it.
    return seen.contains(text);
}

// Until a running tail prints a line posted after it started: it may still be entering the room
// when the first goes in, so lines are posted until one shows.
bool tailSeesNewLines(QProcess& tail, store::Store& store, const QString& server, QString& seen)
{
    // Up to 40 pings of 500 ms each, about 20 s at most; the numbers keep each posted line
    // distinct, and any one of them showing is enough.
    for (int ping = 0; !seen.contains("Bot -- ping") && ping < 40; ++ping) {
        store::rooms::addTranscriptLine(store, server, "Lobby", QStringLiteral("Bot -- ping %1").arg(ping));
        readUntil(tail, seen, "Bot -- ping", 500);
    }
    return seen.contains("Bot -- ping");
}

// The folders and files of a store with room "Lobby", as a new store has them before its first
// user signs in: no Users folder yet.
void makeStoreWithoutUsers(store::Store& store, const QString& server)
{
    // The Users folder is not created here, so the first post must make it, as CliNewStore and the
    // share test check.
    for (const store::StorePath& folder : {store::paths::chatFolder(server), store::paths::roomsFolder(server),
                                           store::paths::passwordFolder(server), store::paths::listsFolder(server)})
        store.createFolder(folder);
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(store::rooms::createRoom(store, server, "Lobby", "Ann", {}));
    // The member list starts with the bytes of a list that has no members.
    store.write(store::paths::memberList(server, "Lobby"), store::rooms::emptyListBytes());
}

// A folder store holding room "Lobby", and this login name's user record as a test sets it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(folder_store::makeLobby(store, server()));
    }

    // The server path is simply the temporary folder's local path.
    QString server() const { return dir.path(); }
    QByteArray transcript() { return store.read(store::paths::roomTranscript(server(), "Lobby")); }
    // The record is written for the login name the child runs under, since it runs as the same
    // user as the test.
    void setRecord(const QByteArray& bytes) { store.write(store::paths::userRecord(server(), me), bytes); }

    QTemporaryDir dir;
    // backends is declared before store, so it is built first; store is constructed with a
    // reference to it.
    store::Backends backends;
    store::Store store{backends};
    const QString me = platform::loginName();
};

TEST_F(CliTest, SayThenWhoThenTail)
{
    // The line break inside the text becomes a space, and new lines go in front of old ones, so
    // the transcript begins with this post and then the creation line.
    CliRun said = cli({server(), "say", "Lobby", "Bot", "hello\nthere"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
    EXPECT_TRUE(transcript().startsWith("Bot -- hello there\r\n -- Chatroom created by Ann --"));
    // A user without a record gets one, as in the program.
    EXPECT_TRUE(store.fileExists(store::paths::userRecord(server(), me)));

    store::rooms::addMember(store, server(), "Lobby", "Ann (asmith)");
    store::rooms::addMember(store, server(), "Lobby", "Bob (bsmith)");
    const CliRun who = cli({server(), "who", "Lobby"});
    EXPECT_EQ(who.exitCode, 0);
    // Ann was added first yet is printed last, so addMember puts new members in front.
    EXPECT_EQ(who.out, "Bob (bsmith)\nAnn (asmith)\n");  // as the file holds them

    QProcess tail;
    prepare(tail);
    // No output is awaited here; the tail keeps running until it is killed.
    tail.start(PARLO_CLI_PATH, {server(), "tail", "Lobby"});
    ASSERT_TRUE(tail.waitForStarted(patienceMs));
    QString seen;
    // Lines already there are not printed.
    ASSERT_TRUE(tailSeesNewLines(tail, store, server(), seen)) << seen.toStdString();
    EXPECT_FALSE(seen.contains("Chatroom created"));

    seen.clear();
    // putInFront writes the raw text straight into the transcript; tail prints oldest first, turns
    // CRLF into LF and shows the escape character as U+FFFD.
    store::rooms::addTranscriptLine(store, server(), "Lobby", "Ann -- one");
    // Written by another program: an escape sequence that would clear the reader's terminal.
    store.putInFront(store::paths::roomTranscript(server(), "Lobby"), QStringLiteral("Eve -- \x1b[2Jtwo"));
    readUntil(tail, seen, "two", patienceMs);
    // endsWith, because ping lines may still be at the start of `seen`.
    EXPECT_TRUE(seen.endsWith(QStringLiteral("Ann -- one\nEve -- \uFFFD[2Jtwo\n"))) << seen.toStdString();
    tail.kill();
    tail.waitForFinished(patienceMs);
}

TEST_F(CliTest, TheUserRecordAndTheGlobalSwitchAreObeyed)
{
    const QByteArray before = transcript();
    // A record whose first line is 3 refuses the post as disabled and leaves the transcript
    // untouched.
    setRecord("3\r\n0\r\n0");
    CliRun refused = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("disabled")) << refused.err.toStdString();
    EXPECT_EQ(transcript(), before);

    // A first line holding a name replaces the nickname given: the post appears as Robot, and
    // standard error says so.
    setRecord("Robot\r\n0\r\n1");
    CliRun fixed = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_EQ(fixed.exitCode, 0);
    EXPECT_TRUE(fixed.err.contains("Robot"));
    EXPECT_TRUE(transcript().startsWith("Robot -- hi\r\n"));

    // A first line of free text in the global settings closes the store to this ordinary record,
    // and that text becomes the refusal message.
    store.write(store::paths::globalSettings(server()), "Closed for the move\r\n\r\n");
    setRecord("1\r\n0\r\n1");
    CliRun closed = cli({server(), "say", "Lobby", "Bot", "late"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_TRUE(closed.err.contains("Closed for the move")) << closed.err.toStdString();
    EXPECT_FALSE(transcript().startsWith("Bot -- late"));

    // A 1 in the record's second line lets this user post even though the store is closed.
    setRecord("1\r\n1\r\n1");
    CliRun administrator = cli({server(), "say", "Lobby", "Boss", "still here"});
    EXPECT_EQ(administrator.exitCode, 0) << administrator.err.toStdString();
    EXPECT_TRUE(transcript().startsWith("Boss -- still here\r\n"));
}

TEST_F(CliTest, RoomsThatAreNotThereAndWrongUseFail)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        QString err;
    };
    // Code 1 means the store was reached but the room or name failed; code 2 means wrong use. The
    // last two server paths are share spellings that are refused as malformed.
    const QList<Case> cases = {
        {{server(), "who", "Cellar"}, 1, "no room \"Cellar\""},
        {{server(), "say", "Cellar", "Bot", "hi"}, 1, "no room"},
        {{server(), "tail", "a\\b"}, 1, "a\\b"},
        {{}, 2, "server path and a command"},
        {{server()}, 2, "server path and a command"},
        {{server(), "shout", "Lobby"}, 2, "unknown command"},
        {{server(), "say", "Lobby", "Bot"}, 2, "ROOM NICKNAME TEXT"},
        {{server(), "who"}, 2, "who takes ROOM"},
        {{"--verbose", server(), "who", "Lobby"}, 2, "unknown option"},
        {{"fileserver:0\\office", "who", "Lobby"}, 2, "names no share, or a port"},
        {{"fileserver", "who", "Lobby"}, 2, "names no share"},
    };
    // Compared once after every case: none of the failing runs may have posted.
    const QByteArray before = transcript();
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        // Failures print only to standard error.
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(transcript(), before);

    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help and version go to standard output with code 0.
    EXPECT_TRUE(help.out.startsWith("Usage: parlo-cli [OPTION]... SERVERPATH say"));
    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("parlo-cli "));
}

// The client speaks the language the environment asks for, in its help, its usage errors and its
// refusals, and English under the "C" locale.
TEST(CliLanguage, SpeaksTheLanguageAskedFor)
{
    struct Case {
        const char* language;  // LANGUAGE
        const char* locale;    // LANG
        QStringList arguments;
        int exitCode;
        QString outStart;
        QString err;
    };
    const QString missing = QDir::temp().filePath("parlo-cli-no-such-folder");
    // Each case blanks LC_ALL and LC_MESSAGES, undoing prepare's C.UTF-8, so LANGUAGE and LANG
    // decide. "fr:de" under en_US gives French, while "de" under plain C gives English. err is
    // compared exactly, including the translated hint line.
    const QList<Case> cases = {
        {"de", "de_DE.UTF-8", {"--help"}, 0, "Aufruf: parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT\n", {}},
        {"de", "en_US.UTF-8", {"/tmp"}, 2, {},
         "parlo-cli: ein Serverpfad und ein Befehl werden gebraucht\nMehr dazu mit 'parlo-cli --help'.\n"},
        {"", "de_DE.UTF-8", {"--lines=x"}, 2, {},
         "parlo-cli: --lines nimmt eine Zahl von Zeilen, nicht „x“\nMehr dazu mit 'parlo-cli --help'.\n"},
        {"de", "de_DE.UTF-8", {missing, "rooms"}, 1, {},
         QStringLiteral("parlo-cli: der Ordner oder die Freigabe „%1“ wurde nicht gefunden\n").arg(missing)},
        {"fr", "fr_FR.UTF-8", {"--help"}, 0, "Usage : parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT\n", {}},
        {"fr:de", "en_US.UTF-8", {"/tmp", "shout"}, 2, {},
         "parlo-cli: commande inconnue « shout »\nEssayez 'parlo-cli --help'.\n"},
        {"de", "C", {"--help"}, 0, "Usage: parlo-cli [OPTION]... SERVERPATH say ROOM NICKNAME TEXT\n", {}},
        {"de", "C", {"/tmp"}, 2, {}, "parlo-cli: a server path and a command are needed\nTry 'parlo-cli --help'.\n"},
    };
    for (const Case& c : cases) {
        // Adds the case's environment and arguments to every failure reported in this iteration.
        SCOPED_TRACE(
            QStringLiteral("LANGUAGE=%1 LANG=%2 %3").arg(c.language, c.locale, c.arguments.join(' ')).toStdString());
        QProcessEnvironment language;
        language.insert("LANGUAGE", c.language);
        language.insert("LANG", c.locale);
        language.insert("LC_ALL", "");
        language.insert("LC_MESSAGES", "");
        const CliRun run = cli(c.arguments, {}, language);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.startsWith(c.outStart)) << run.out.toStdString();
        EXPECT_EQ(run.err, c.err);
    }
}

// A password file of the test's own; only its owner can read it.
QString writeSecretFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    // Owner-only permissions matter: AnAuthenticationFileLogsInWithoutATerminal shows the client
    // refuses a login file that others can read.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

TEST_F(CliTest, ARoomWithAPasswordNeedsIt)
{
    // Vault is created with a password, and its transcript is snapshotted to prove refused runs
    // add nothing.
    ASSERT_TRUE(store::rooms::createRoom(store, server(), "Vault", "Ann", "sesame"));
    store.write(store::paths::memberList(server(), "Vault"), store::rooms::emptyListBytes());
    const store::StorePath vault = store::paths::roomTranscript(server(), "Vault");
    const QByteArray before = store.read(vault);
    QTemporaryDir secrets;
    // Only the first line counts as the password: "right" carries a second line and is still
    // accepted.
    const QString right = writeSecretFile(secrets, "right", "sesame\nsecond line ignored\n");
    const QString wrong = writeSecretFile(secrets, "wrong", "open sesame\n");

    // No password and no terminal to ask on.
    const CliRun without = cli({server(), "say", "Vault", "Bot", "sneaking in"});
    EXPECT_EQ(without.exitCode, 1);
    EXPECT_TRUE(without.err.contains("password")) << without.err.toStdString();
    EXPECT_EQ(store.read(vault), before);

    // The option works after "say" here, before the server path at 609, and between the command
    // words at 613.
    const CliRun granted = cli({server(), "say", "--password-file", right, "Vault", "Bot", "let in"});
    EXPECT_EQ(granted.exitCode, 0) << granted.err.toStdString();
    EXPECT_TRUE(store.read(vault).startsWith("Bot -- let in\r\n"));

    // Three wrong passwords in succession for one room block the user, as in the window; a right one
    // between them starts the count again.
    setRecord("1\r\n0\r\n1");
    for (const QString& file : {wrong, wrong, right, wrong, wrong}) {
        const CliRun run = cli({"--password-file", file, server(), "say", "Vault", "Bot", "try"});
        EXPECT_EQ(run.exitCode, file == right ? 0 : 1) << run.err.toStdString();
    }
    EXPECT_EQ(store.read(store::paths::userRecord(server(), me)), "1\r\n0\r\n1");
    const CliRun third = cli({server(), "say", "Vault", "Bot", "--password-file", wrong, "try"});
    EXPECT_EQ(third.exitCode, 1);
    EXPECT_TRUE(third.err.contains("blocked")) << third.err.toStdString();
    EXPECT_EQ(store.read(store::paths::userRecord(server(), me)), "3\r\n0\r\n0");
    EXPECT_TRUE(cli({server(), "say", "--password-file", right, "Vault", "Bot", "after"}).err.contains("disabled"));
    EXPECT_FALSE(store.read(vault).startsWith("Bot -- after"));
}

// Runs the client on a terminal of its own, answers its first question with `answer`, and gives
// back its exit code and all the terminal showed.
std::pair<int, QByteArray> cliOnTerminal(const QStringList& arguments, const QByteArray& question,
                                         const QByteArray& answer)
{
    // The char pointers are taken only after every word is appended, so they point into storage
    // that no longer moves.
    QList<QByteArray> words{PARLO_CLI_PATH};
    for (const QString& argument : arguments)
        words.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Made before the fork: the child of a process with threads may only call what allocates nothing.
    const QTemporaryDir runtime;
    // A fresh runtime folder for each call rather than prepare's shared one, and the session bus
    // variable is dropped, as prepare does.
    QList<QByteArray> variables{"XDG_RUNTIME_DIR=" + runtime.path().toLocal8Bit()};
    for (const QString& variable : QProcessEnvironment::systemEnvironment().toStringList()) {
        if (!variable.startsWith("XDG_RUNTIME_DIR=") && !variable.startsWith("DBUS_SESSION_BUS_ADDRESS="))
            variables.append(variable.toLocal8Bit());
    }
    std::vector<char*> environment;
    for (QByteArray& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    int terminal = -1;
    // forkpty gives the child a new session whose standard streams and controlling terminal are
    // the pseudo-terminal; `terminal` is the parent's end.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execve(argv[0], argv.data(), environment.data());
        // If execve fails, _exit ends the child without running the parent's exit handlers or
        // flushing its buffers; 127 is the shell's code for a command that cannot run.
        _exit(127);
    }
    QByteArray shown;
    bool answered = false;
    QDeadlineTimer deadline(patienceMs);
    for (;;) {
        pollfd readable{terminal, POLLIN, 0};
        // Ends on timeout or error; on Linux, once the child has closed its side, reading the
        // parent's end fails, which also ends the loop.
        if (poll(&readable, 1, int(deadline.remainingTime())) <= 0)
            break;
        char buffer[512];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            break;
        shown.append(buffer, got);
        // The prompt is searched for in everything shown so far, so a prompt split across reads is
        // still found, and the answer is sent only once.
        if (!answered && shown.contains(question)) {
            answered = true;
            EXPECT_EQ(write(terminal, answer.constData(), size_t(answer.size())), answer.size());
        }
    }
    close(terminal);
    // An expired deadline means the child never closed the terminal, so it is killed before being
    // reaped.
    if (deadline.hasExpired()) {
        kill(child, SIGKILL);
        ADD_FAILURE() << "the client did not end: " << shown.toStdString();
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 when the child ended on a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

TEST_F(CliTest, ARoomPasswordIsAskedOnTheTerminalWithoutEcho)
{
    ASSERT_TRUE(store::rooms::createRoom(store, server(), "Vault", "Ann", "sesame"));
    const auto [code, shown] =
        cliOnTerminal({server(), "say", "Vault", "Bot", "typed in"}, "Password for the room Vault: ", "sesame\n");
    EXPECT_EQ(code, 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Password for the room Vault: ")) << shown.toStdString();
    // With echo on, the terminal would display the typed password.
    EXPECT_FALSE(shown.contains("sesame")) << shown.toStdString();
    EXPECT_TRUE(store.read(store::paths::roomTranscript(server(), "Vault")).startsWith("Bot -- typed in\r\n"));
}

TEST_F(CliTest, TextIsPostedAsGivenAfterTheEndOfOptions)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        QByteArray head;  // what the transcript starts with afterwards; empty: unchanged
    };
    const QList<Case> cases = {
        {{server(), "say", "Lobby", "Bot", "--", "--help"}, 0, "Bot -- --help\r\n"},
        {{server(), "say", "--", "Lobby", "Bot", "-"}, 0, "Bot -- -\r\n"},
        {{server(), "say", "Lobby", "Bot", "--", "-"}, 0, "Bot -- -\r\n"},
        {{server(), "say", "Lobby", "Bot", "--", "-n", "5"}, 2, {}},
        {{server(), "say", "Lobby", "Bot", ""}, 2, {}},
        {{server(), "say", "Lobby", "Bot", "--", "  "}, 2, {}},
    };
    for (const Case& c : cases) {
        const QByteArray before = transcript();
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString() << run.err.toStdString();
        if (c.head.isEmpty())
            EXPECT_EQ(transcript(), before) << c.arguments.join(' ').toStdString();
        else
            EXPECT_TRUE(transcript().startsWith(c.head)) << transcript().left(40).toStdString();
    }
    // Help asked for after the command words is help, and posts nothing.
    const QByteArray before = transcript();
    // Without "--", "--help" is taken as an option even after the command words.
    const CliRun help = cli({server(), "say", "Lobby", "Bot", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: parlo-cli")) << help.out.toStdString();
    EXPECT_EQ(transcript(), before);
}

TEST_F(CliTest, TextFromTheStoreReachesTheTerminalHarmlessly)
{
    // An escape sequence ended by BEL sits inside the closing message: the text around it must
    // reach standard error without the ESC or BEL bytes.
    store.write(store::paths::globalSettings(server()), "Closed \x1b]0;pwned\x07 for the move\r\n\r\n");
    const CliRun closed = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_TRUE(closed.err.contains("for the move")) << closed.err.toStdString();
    EXPECT_FALSE(closed.err.contains('\x1b'));
    EXPECT_FALSE(closed.err.contains('\x07'));

    // A first line of 1 reopens the store so the run reaches the record, whose nickname, echoed on
    // standard error as at 479, carries an ESC.
    store.write(store::paths::globalSettings(server()), "1\r\n\r\n");
    setRecord("Ro\x1b[2Jbot\r\n0\r\n1");
    const CliRun fixed = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_FALSE(fixed.err.contains('\x1b')) << fixed.err.toStdString();
}

TEST(CliPaths, AServerPathThatIsNotThereIsNamedAsSuch)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("no-such-folder");
    // A missing server folder is reported as not found, never as a missing room.
    for (const QStringList& words : {QStringList{"who", "Lobby"}, QStringList{"say", "Lobby", "Bot", "hi"}}) {
        const CliRun run = cli(QStringList{missing} + words);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("not found")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("no room")) << run.err.toStdString();
    }
    // A folder that is there but holds no store.
    const CliRun empty = cli({dir.path(), "who", "Lobby"});
    EXPECT_EQ(empty.exitCode, 1);
    // An existing folder without a store is reported by naming the Chat folder it lacks.
    EXPECT_TRUE(empty.err.contains("Chat")) << empty.err.toStdString();
}

TEST_F(CliTest, SayFromStandardInputPostsEachLineAsItArrives)
{
    QProcess say;
    prepare(say);
    // The text "-" without "--" reads lines from standard input.
    say.start(PARLO_CLI_PATH, {server(), "say", "Lobby", "Bot", "-"});
    ASSERT_TRUE(say.waitForStarted(patienceMs));
    // Each line is in the transcript before the next is written: nothing waits for the end of input.
    say.write("build started\n");
    ASSERT_TRUE(say.waitForBytesWritten(patienceMs));
    QDeadlineTimer deadline(patienceMs);
    // Polls every 20 ms for the first line while input is still open, showing posts do not wait
    // for end of input.
    while (!transcript().startsWith("Bot -- build started\r\n") && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(transcript().startsWith("Bot -- build started\r\n")) << say.readAllStandardError().toStdString();
    // The empty and blank lines are dropped, ESC becomes a space ("step  [31m2"), the trailing CR
    // is removed, leading spaces are kept, and the last line, which has no line end, is posted at
    // end of input; newest first.
    say.write("\n   \nstep \x1b[31m2\r\n  indented\nno line end at the end");
    say.closeWriteChannel();
    ASSERT_TRUE(say.waitForFinished(patienceMs));
    EXPECT_EQ(say.exitCode(), 0) << say.readAllStandardError().toStdString();
    EXPECT_TRUE(transcript().startsWith("Bot -- no line end at the end\r\nBot --   indented\r\nBot -- step  [31m2\r\n"
                                        "Bot -- build started\r\n"))
        << transcript().toStdString();
}

TEST_F(CliTest, RoomsTailLinesAndJson)
{
    // "Planned" is on the room list though it has no transcript, and Attic has a transcript but is
    // not on the list.
    store::rooms::ensureRoomList(store, server());
    store::rooms::addToRoomList(store, server(), "Planned");
    ASSERT_TRUE(store::rooms::createRoom(store, server(), "Attic", "Ann", {}));
    const CliRun rooms = cli({server(), "rooms"});
    EXPECT_EQ(rooms.exitCode, 0) << rooms.err.toStdString();
    // The room list's rooms in its order, then the others by name.
    EXPECT_EQ(rooms.out.split('\n', Qt::SkipEmptyParts), QStringList({"Planned", "Attic", "Lobby"}))
        << rooms.out.toStdString();

    // The message line carries ESC and the right-to-left override U+202E.
    for (const QString& line : {store::rooms::joinedLine("Ann"), QStringLiteral("Ann -- hi \x1b[2J\u202Ethere"),
                                store::rooms::leftLine("Ann")})
        store::rooms::addTranscriptLine(store, server(), "Lobby", line);
    store::rooms::addMember(store, server(), "Lobby", "Ann (asmith)");

    // Options after the command words; the last lines first, oldest first.
    QProcess tail;
    prepare(tail);
    tail.start(PARLO_CLI_PATH, {server(), "tail", "Lobby", "-n", "2"});
    QString seen;
    EXPECT_TRUE(readUntil(tail, seen, "has left", patienceMs));
    // Only the last two lines appear: ESC is shown as U+FFFD, while U+202E passes through in plain
    // output.
    EXPECT_EQ(seen, QStringLiteral("Ann -- hi \uFFFD[2J\u202Ethere\n -- Ann has left this room. --\n"));
    tail.kill();
    tail.waitForFinished(patienceMs);

    QProcess json;
    prepare(json);
    // --json before the server path and the --lines= form; four lines are the creation, joined,
    // message and left lines.
    json.start(PARLO_CLI_PATH, {"--json", server(), "tail", "--lines=4", "Lobby"});
    seen.clear();
    EXPECT_TRUE(readUntil(json, seen, "has left", patienceMs));
    json.kill();
    json.waitForFinished(patienceMs);
    // Neither character appears raw, yet the decoded text below still holds both, so the JSON
    // output escapes them.
    EXPECT_FALSE(seen.contains('\x1b'));
    EXPECT_FALSE(seen.contains(QChar(0x202E)));
    const QStringList objects = seen.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(objects.size(), 4) << seen.toStdString();
    struct Expected {
        const char* kind;
        QString nick;
        QString text;
    };
    // Non-message lines carry an empty text; the creation line's nick is taken from "Chatroom
    // created by Ann".
    const QList<Expected> expected = {{"created", "Ann", {}},
                                      {"joined", "Ann", {}},
                                      {"message", "Ann", QStringLiteral("hi \x1b[2J\u202Ethere")},
                                      {"left", "Ann", {}}};
    for (int index = 0; index < objects.size(); ++index) {
        const QJsonObject object = QJsonDocument::fromJson(objects.at(index).toUtf8()).object();
        EXPECT_EQ(object.value("room").toString(), "Lobby");
        EXPECT_EQ(object.value("kind").toString(), expected.at(index).kind) << objects.at(index).toStdString();
        EXPECT_EQ(object.value("nick").toString(), expected.at(index).nick);
        EXPECT_EQ(object.value("text").toString(), expected.at(index).text);
        EXPECT_TRUE(QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs).isValid());
    }
    // raw holds the line exactly as stored.
    EXPECT_EQ(QJsonDocument::fromJson(objects.at(2).toUtf8()).object().value("raw").toString(),
              QStringLiteral("Ann -- hi \x1b[2J\u202Ethere"));

    const CliRun who = cli({server(), "who", "Lobby", "--json"});
    // who --json splits "Ann (asmith)" into nick and login and accepts the option after the room.
    EXPECT_EQ(who.out, "{\"room\":\"Lobby\",\"nick\":\"Ann\",\"login\":\"asmith\",\"raw\":\"Ann (asmith)\"}\n");

    // Each is wrong use: -n for who, --json for rooms, a non-numeric line count, and
    // --password-file with no value.
    const QList<QStringList> wrongUse = {{server(), "who", "-n", "2", "Lobby"},
                                         {server(), "rooms", "--json"},
                                         {server(), "tail", "-n", "many", "Lobby"},
                                         {server(), "tail", "Lobby", "--password-file"}};
    for (const QStringList& arguments : wrongUse)
        EXPECT_EQ(cli(arguments).exitCode, 2) << arguments.join(' ').toStdString();
}

// The dynamic loader names each library it loads: the SMB client's only when a share is reached.
bool loadsSmbClient(const QStringList& arguments)
{
    QTemporaryDir trace;
    QProcessEnvironment loaderTrace;
    // With LD_DEBUG=files the glibc loader logs every library it opens; LD_DEBUG_OUTPUT appends
    // the process id to the given name, so every file in the folder is read.
    loaderTrace.insert("LD_DEBUG", "files");
    loaderTrace.insert("LD_DEBUG_OUTPUT", trace.filePath("loader"));
    const CliRun run = cli(arguments, {}, loaderTrace);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QByteArray loaded;
    for (const QString& name : QDir(trace.path()).entryList(QDir::Files)) {
        QFile file(trace.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            loaded += file.readAll();
    }
    // An empty trace would make a false result meaningless.
    EXPECT_FALSE(loaded.isEmpty());
    return loaded.contains("libsmbclient.so");
}

TEST_F(CliTest, TheSmbClientLibraryIsNotLoadedForLocalFolders)
{
    EXPECT_FALSE(loadsSmbClient({"--help"}));
    EXPECT_FALSE(loadsSmbClient({server(), "say", "Lobby", "Bot", "hi"}));
}

TEST(CliNewStore, TheFirstPostOnAStoreWithoutAUsersFolderMakesIt)
{
    QTemporaryDir dir;
    store::Backends backends;
    store::Store store{backends};
    makeStoreWithoutUsers(store, dir.path());
    const CliRun said = cli({dir.path(), "say", "Lobby", "Bot", "first"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
    EXPECT_TRUE(store.read(store::paths::roomTranscript(dir.path(), "Lobby")).startsWith("Bot -- first\r\n"));
    EXPECT_TRUE(store.fileExists(store::paths::userRecord(dir.path(), platform::loginName())));
}

// The client against the Samba server of the test run, reached through the port the server path
// names: the client has no other way to learn it.
class CliShareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared server is set up for this test's backends and given a folder on share parlo,
        // which server() uses as the store root.
        samba.configure(backends);
        folder = samba.freshFolder("parlo");
        makeStoreWithoutUsers(store, server());
    }

    QString server() const { return samba.serverPath("parlo", folder); }
    QString withPort(const QString& share, const QString& rest) const
    {
        return QStringLiteral("127.0.0.1:%1\\%2%3").arg(samba.port()).arg(share, rest);
    }

    SambaServer& samba = SambaServer::shared();
    store::Backends backends;
    store::Store store{backends};
    QString folder;
};

TEST_F(CliShareTest, SayWhoAndTailOnAShare)
{
    // A file manager's spelling of the same place.
    const CliRun said = cli({QStringLiteral("smb://127.0.0.1:%1/parlo/%2").arg(samba.port()).arg(folder), "say",
                             "Lobby", "Bot", "hello"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
    // value_or("") turns a missing file into a failed comparison; 14 is the length of "Bot --
    // hello\r\n".
    EXPECT_EQ(samba.get("parlo", folder + "\\Chat\\Rooms\\Lobby.txt").value_or("").left(14), "Bot -- hello\r\n");
    // The share had no Users folder yet: the first post made it and the record.
    EXPECT_TRUE(store.fileExists(store::paths::userRecord(server(), platform::loginName())));

    store::rooms::addMember(store, server(), "Lobby", "Ann (asmith)");
    const CliRun who = cli({withPort("parlo", "\\" + folder), "who", "Lobby"});
    EXPECT_EQ(who.exitCode, 0) << who.err.toStdString();
    EXPECT_EQ(who.out, "Ann (asmith)\n");

    QProcess tail;
    prepare(tail);
    tail.start(PARLO_CLI_PATH, {withPort("parlo", "\\" + folder), "tail", "Lobby"});
    ASSERT_TRUE(tail.waitForStarted(patienceMs));
    QString seen;
    // Ping lines are written through the test's own store and reach the tail over the share.
    ASSERT_TRUE(tailSeesNewLines(tail, store, server(), seen)) << seen.toStdString()
                                                             << tail.readAllStandardError().toStdString();
    EXPECT_FALSE(seen.contains("Bot -- hello"));

    // Ctrl-C ends it at once, as an interrupted program, with its watcher.
    ASSERT_EQ(kill(pid_t(tail.processId()), SIGINT), 0);
    // It must exit normally with code 130, not die of the signal, and print nothing to standard
    // error.
    ASSERT_TRUE(tail.waitForFinished(patienceMs));
    EXPECT_EQ(tail.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tail.exitCode(), interruptedCode);
    EXPECT_TRUE(tail.readAllStandardError().isEmpty());
}

TEST_F(CliShareTest, SharesThatCannotBeUsedFailWithTheReason)
{
    struct Case {
        QString serverPath;
        QString err;
    };
    // Each server path is tried with both who and tail, with standard input on the null device:
    // code 1, the reason on standard error, nothing on standard output.
    const QList<Case> cases = {
        // Lets no guests in, and there is no terminal to ask for a password on.
        {withPort("parlo-user", {}), "asks for a user name and password"},
        {withPort("no-such-share", {}), "no-such-share"},
        {withPort("parlo", "\\no-such-folder"), "no-such-folder\" was not found"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"who", "tail"}) {
            const CliRun run = cli({c.serverPath, command, "Lobby"});
            EXPECT_EQ(run.exitCode, 1) << c.serverPath.toStdString() << ' ' << command;
            EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
}


// The share that lets no guests in, logged in to with a login file and no terminal, as from cron.
TEST_F(CliShareTest, AnAuthenticationFileLogsInWithoutATerminal)
{
    const QString userFolder = samba.freshFolder("parlo-user", true);
    QStringList folders;
    // Parents come before the folders inside them, since each mkdir needs its parent.
    for (const char* folder : {"\\Chat", "\\Chat\\Rooms", "\\Chat\\Users", "\\Chat\\Rooms\\PW", "\\Chat\\Lists"})
        folders.append("mkdir " + userFolder + folder);
    samba.smbclient("parlo-user", folders, true);
    ASSERT_TRUE(samba.put("parlo-user", userFolder + "\\Chat\\Lists\\Lobby.txt", store::rooms::emptyListBytes(), true));
    const QString transcriptPath = userFolder + "\\Chat\\Rooms\\Lobby.txt";
    // The transcript starts out holding only the creation line.
    ASSERT_TRUE(samba.put("parlo-user", transcriptPath, " -- Chatroom created by Ann --", true));
    const QString server = withPort("parlo-user", "\\" + userFolder);
    QTemporaryDir secrets;
    // key = value lines behind a comment line starting with #, which the client has to skip.
    const QByteArray login = "# for the build bot\nusername = " + samba.user().toUtf8() + "\npassword = " +
                             samba.password().toUtf8() + "\ndomain = WORKGROUP\n";
    const QString right = writeSecretFile(secrets, "right", login);
    const QString wrong =
        writeSecretFile(secrets, "wrong", "username = " + samba.user().toUtf8() + "\npassword = nope\n");

    const CliRun said = cli({"-A", right, server, "say", "Lobby", "Bot", "from cron"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
    // 17 is the length of "Bot -- from cron" plus its CR.
    EXPECT_EQ(samba.get("parlo-user", transcriptPath, true).value_or("").left(17),
              "Bot -- from cron\r");

    // With a login file, the SMB client library is loaded, in contrast to local folders at 863.
    EXPECT_TRUE(loadsSmbClient({"-A", right, server, "who", "Lobby"}));
    // The long option, given after the room; the error names the rejected file.
    const CliRun refused = cli({server, "who", "Lobby", "--authentication-file", wrong});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("did not accept the login in " + wrong)) << refused.err.toStdString();

    // A login file others can read is refused before it is read.
    QFile(right).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // Refused before reading, so nothing from this run reaches the transcript.
    const CliRun open = cli({server, "say", "-A", right, "Lobby", "Bot", "leaked"});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_TRUE(open.err.contains("only you can read")) << open.err.toStdString();
    EXPECT_FALSE(samba.get("parlo-user", transcriptPath, true).value_or("").contains("leaked"));
}

} // namespace
