// Clients of this program writing one file at once, and readers meeting files while they change.
#include "StoreEnvironment.h"

#include "store/FileLock.h"
#include "store/LocalFileSystem.h"
#include "store/RoomFiles.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

using namespace store;

namespace {

class ConcurrencyTest : public StoreTest {};

TEST_P(ConcurrencyTest, TwoProcessesPuttingLinesInFrontLoseNone)
{
    constexpr int perWriter = 200;
    ASSERT_TRUE(rooms::createRoom(*store, server(), "Race", "Ann", {}));
    QProcess first, second;
    for (auto [process, nickname] : {std::pair{&first, "A"}, std::pair{&second, "B"}})
        process->start(PARLO_PREPEND_WORKER, {server(), "Race", nickname, QString::number(perWriter)});
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    const QList<QByteArray> lines = text::lines(env->rawRead("Chat/Rooms/Race.txt"));
    ASSERT_EQ(lines.size(), 2 * perWriter + 1);
    EXPECT_EQ(lines.last(), " -- Chatroom created by Ann --");
    // Each writer's lines are all there, whole, and newest first.
    QHash<QByteArray, int> next{{"A", perWriter - 1}, {"B", perWriter - 1}};
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        ASSERT_EQ(parts.size(), 3) << lines[i].toStdString();
        ASSERT_EQ(parts[1], "--");
        ASSERT_TRUE(next.contains(parts[0])) << lines[i].toStdString();
        EXPECT_EQ(parts[2].toInt(), next[parts[0]]--) << lines[i].toStdString();
    }
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});  // no lock left behind
}

PARLO_STORE_SUITE(ConcurrencyTest);

TEST(FileLock, WaitsForTheHolderAndBreaksALockLeftBehind)
{
    QTemporaryDir dir;
    LocalFileSystem fs(dir.path());
    const QString target = "\\Lobby.txt";
    {
        FileLock held(fs, target);
        EXPECT_TRUE(fs.fileExists("\\lobby.txt.parlo-lock"));
        // A lock that is not stale yet: the waiter gives up with a message naming the file.
        try {
            FileLock waiter(fs, "\\LOBBY.TXT", {5000, 100, 5});
            ADD_FAILURE() << "took a lock that was held";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains("LOBBY.TXT")) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains("locked")) << error.message().toStdString();
        }
    }
    EXPECT_FALSE(fs.fileExists("\\lobby.txt.parlo-lock"));

    // A client that died while holding the lock: after the stale time the next writer goes on.
    ASSERT_TRUE(fs.createExclusive("\\lobby.txt.parlo-lock", "gone 1 then"));
    QElapsedTimer waited;
    waited.start();
    {
        FileLock next(fs, target, {150, 5000, 5});
        EXPECT_GE(waited.elapsed(), 150);
        EXPECT_NE(fs.readAll("\\lobby.txt.parlo-lock"), "gone 1 then");
    }
    EXPECT_FALSE(fs.fileExists("\\lobby.txt.parlo-lock"));
}

// A folder whose files change under the reader: the first `unsettledReads` reads of a file see it
// torn (short) or changed while read.
class ChangingFileSystem : public LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    int unsettledReads = 0;
    bool shortReads = false;

    QByteArray readAll(const QString& path) override
    {
        QByteArray bytes = LocalFileSystem::readAll(path);
        if (unsettledReads > 0) {
            --unsettledReads;
            if (shortReads)
                return bytes.left(bytes.size() / 2);
            LocalFileSystem::replace(path, bytes + "\r\nmore");
        }
        return bytes;
    }
};

TEST(TrustedReads, ActOnlyOnAFileThatHeldStill)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Chat/Rooms");
    ChangingFileSystem* changing = nullptr;
    Backends backends([&](const QString& root) {
        auto fs = std::make_unique<ChangingFileSystem>(root);
        changing = fs.get();
        return fs;
    });
    Store shared(backends);
    shared.setTiming({5, 1});
    const StorePath lobby = paths::roomTranscript(dir.path(), "Lobby");
    shared.write(lobby, "Ann -- hi");

    for (bool shortReads : {false, true}) {
        changing->shortReads = shortReads;
        changing->unsettledReads = 1;
        EXPECT_EQ(shared.poll(lobby).state, PollState::Unsettled) << shortReads;
        EXPECT_EQ(shared.poll(lobby).state, PollState::Read) << shortReads;

        // A writer retries until the file holds still, and keeps what it then read.
        changing->unsettledReads = 3;
        const QByteArray before = shared.read(lobby);
        shared.putInFront(lobby, "Bob -- hi");
        EXPECT_EQ(shared.read(lobby), "Bob -- hi\r\n" + before);

        // A file that never holds still is reported, and nothing is written on it.
        changing->unsettledReads = 1000;
        const QByteArray stored = LocalFileSystem(dir.path()).readAll(lobby.relative);
        EXPECT_THROW(shared.putInFront(lobby, "Cy -- lost"), StoreError);
        changing->unsettledReads = 0;
        EXPECT_FALSE(shared.read(lobby).startsWith("Cy"));
        if (shortReads) {
            EXPECT_EQ(shared.read(lobby), stored);
        }
    }

    EXPECT_EQ(shared.poll(paths::roomTranscript(dir.path(), "Gone")).state, PollState::Missing);
}

// A folder where another client fills an empty file while the reader waits to see it settle: the
// `fillOnStamp`-th look at the stamp of `filled` from now on finds `content` there.
class FillingFileSystem : public LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    QString filled;
    int fillOnStamp = 0;
    QByteArray content;

    FileStamp stamp(const QString& path) override
    {
        if (path == filled && fillOnStamp > 0 && --fillOnStamp == 0)
            LocalFileSystem::replace(path, content);
        return LocalFileSystem::stamp(path);
    }
};

TEST(TrustedReads, AnEmptyFileIsEmptyOnlyWhenItStaysSoAndMayBeEmpty)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Chat/Rooms");
    QDir(dir.path()).mkpath("Chat/Lists");
    FillingFileSystem* filling = nullptr;
    Backends backends([&](const QString& root) {
        auto fs = std::make_unique<FillingFileSystem>(root);
        filling = fs.get();
        return fs;
    });
    Store shared(backends);
    shared.setTiming({5, 1, 10});
    const StorePath lobby = paths::roomTranscript(dir.path(), "Lobby");
    const StorePath members = paths::memberList(dir.path(), "Lobby");
    shared.write(lobby, "");
    shared.write(members, "");

    // Held still through the settle time: an emptied room. A member list is never empty.
    const Poll emptied = shared.poll(lobby);
    EXPECT_EQ(emptied.state, PollState::Read);
    EXPECT_EQ(emptied.bytes, "");
    EXPECT_EQ(shared.poll(members).state, PollState::Unsettled);

    // Filled while the reader waited (the third look at its stamp: before, after, settled): being
    // written, so a poll keeps what it shows and a writer puts its line in front of the new content.
    filling->filled = lobby.relative;
    filling->content = " -- Chatroom created by Ann --";
    filling->fillOnStamp = 3;
    EXPECT_EQ(shared.poll(lobby).state, PollState::Unsettled);
    shared.write(lobby, "");
    filling->fillOnStamp = 3;
    shared.putInFront(lobby, "Bob -- hi");
    EXPECT_EQ(shared.read(lobby), "Bob -- hi\r\n -- Chatroom created by Ann --");
}

} // namespace
