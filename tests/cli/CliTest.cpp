#include "QtPrinters.h"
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

#include <gtest/gtest.h>

namespace {

constexpr int patienceMs = 20000;

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(PARLO_CLI_PATH, arguments);
    EXPECT_TRUE(process.waitForFinished(patienceMs));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Reads what `process` prints until `seen` holds `text` or `ms` have passed.
bool readUntil(QProcess& process, QString& seen, const QString& text, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        if (process.waitForReadyRead(int(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime())))))
            seen += QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    return seen.contains(text);
}

// A folder store holding room "Lobby", and this login name's user record as a test sets it.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
        ASSERT_TRUE(store::rooms::createRoom(store, server(), "Lobby", "Ann", {}));
        store.write(store::paths::memberList(server(), "Lobby"), store::rooms::emptyListBytes());
    }

    QString server() const { return dir.path(); }
    QByteArray transcript() { return store.read(store::paths::roomTranscript(server(), "Lobby")); }
    void setRecord(const QByteArray& bytes) { store.write(store::paths::userRecord(server(), me), bytes); }

    QTemporaryDir dir;
    store::Backends backends;
    store::Store store{backends};
    const QString me = platform::loginName();
};

TEST_F(CliTest, SayThenWhoThenTail)
{
    CliRun said = cli({server(), "say", "Lobby", "Bot", "hello\nthere"});
    EXPECT_EQ(said.exitCode, 0) << said.err.toStdString();
    EXPECT_TRUE(transcript().startsWith("Bot -- hello there\r\n -- Chatroom created by Ann --"));
    // A user without a record gets one, as in the program.
    EXPECT_TRUE(store.fileExists(store::paths::userRecord(server(), me)));

    store::rooms::addMember(store, server(), "Lobby", "Ann (asmith)");
    store::rooms::addMember(store, server(), "Lobby", "Bob (bsmith)");
    const CliRun who = cli({server(), "who", "Lobby"});
    EXPECT_EQ(who.exitCode, 0);
    EXPECT_EQ(who.out, "Bob (bsmith)\nAnn (asmith)\n");  // as the file holds them

    QProcess tail;
    tail.start(PARLO_CLI_PATH, {server(), "tail", "Lobby"});
    ASSERT_TRUE(tail.waitForStarted(patienceMs));
    QString seen;
    // Lines already there are not printed; post until the running tail shows one (it may still be
    // entering the room when the first goes in).
    for (int ping = 0; !seen.contains("Bot -- ping") && ping < 40; ++ping) {
        store::rooms::addTranscriptLine(store, server(), "Lobby", QStringLiteral("Bot -- ping %1").arg(ping));
        readUntil(tail, seen, "Bot -- ping", 500);
    }
    ASSERT_TRUE(seen.contains("Bot -- ping")) << seen.toStdString();
    EXPECT_FALSE(seen.contains("Chatroom created"));

    seen.clear();
    store::rooms::addTranscriptLine(store, server(), "Lobby", "Ann -- one");
    // Written by another program: an escape sequence that would clear the reader's terminal.
    store.putInFront(store::paths::roomTranscript(server(), "Lobby"), QStringLiteral("Eve -- \x1b[2Jtwo"));
    readUntil(tail, seen, "two", patienceMs);
    EXPECT_TRUE(seen.endsWith(QStringLiteral("Ann -- one\nEve -- \uFFFD[2Jtwo\n"))) << seen.toStdString();
    tail.kill();
    tail.waitForFinished(patienceMs);
}

TEST_F(CliTest, TheUserRecordAndTheGlobalSwitchAreObeyed)
{
    const QByteArray before = transcript();
    setRecord("3\r\n0\r\n0");
    CliRun refused = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("disabled")) << refused.err.toStdString();
    EXPECT_EQ(transcript(), before);

    setRecord("Robot\r\n0\r\n1");
    CliRun fixed = cli({server(), "say", "Lobby", "Bot", "hi"});
    EXPECT_EQ(fixed.exitCode, 0);
    EXPECT_TRUE(fixed.err.contains("Robot"));
    EXPECT_TRUE(transcript().startsWith("Robot -- hi\r\n"));

    store.write(store::paths::globalSettings(server()), "Closed for the move\r\n\r\n");
    setRecord("1\r\n0\r\n1");
    CliRun closed = cli({server(), "say", "Lobby", "Bot", "late"});
    EXPECT_EQ(closed.exitCode, 1);
    EXPECT_TRUE(closed.err.contains("Closed for the move")) << closed.err.toStdString();
    EXPECT_FALSE(transcript().startsWith("Bot -- late"));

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
    };
    const QByteArray before = transcript();
    for (const Case& c : cases) {
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(transcript(), before);

    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: parlo-cli SERVERPATH say"));
    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("parlo-cli "));
}

} // namespace
