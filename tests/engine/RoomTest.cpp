#include "engine/GlobalSwitch.h"
#include "engine/Room.h"

#include "FolderStore.h"
#include "QtPrinters.h"
#include "SambaFixture.h"
#include "store/Backends.h"
#include "store/LocalFileSystem.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = store::text::TranscriptChange::Kind;

// A local folder that counts how often a file's content is read, and how many bytes.
class CountingFileSystem : public store::LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;
    QByteArray readAll(const QString& path) override { return counted(LocalFileSystem::readAll(path)); }
    QByteArray readStart(const QString& path, qint64 maxBytes) override
    {
        return counted(LocalFileSystem::readStart(path, maxBytes));
    }
    // Off: files are replaced in place, as on a share.
    bool replacesAtomically() const override { return atomic; }

    int reads = 0;
    qint64 bytesRead = 0;
    bool atomic = true;

private:
    QByteArray counted(const QByteArray& bytes)
    {
        ++reads;
        bytesRead += bytes.size();
        return bytes;
    }
};

// Puts `bytes` in the file at `name`, as a client that knows no lock does.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One client in room "Lobby" of a folder store, on a clock the test moves, and another client that
// writes beside it.
class RoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(folder_store::makeLobby(other, server()));
        room.setSeat({server(), "Lobby", "Bob", "bsmith"});
        room.setClock([this] { return nowMs; });
    }

    QString server() const { return dir.path(); }
    QString file(const char* relative) const { return dir.path() + "/" + QString::fromLatin1(relative); }

    QTemporaryDir dir;
    CountingFileSystem* counting = nullptr;
    store::Backends backends{[this](const QString& root) {
        auto fs = std::make_unique<CountingFileSystem>(root);
        counting = fs.get();
        return fs;
    }};
    store::Store store{backends};
    store::Backends otherBackends;
    store::Store other{otherBackends};
    engine::Room room{store};
    qint64 nowMs = 1000;
};

TEST_F(RoomTest, AnIdlePollReadsNothingAndAChangedFileIsRead)
{
    QSignalSpy transcript(&room, &engine::Room::transcriptChanged);
    QSignalSpy members(&room, &engine::Room::membersChanged);
    room.enter();
    room.pollTranscript();
    room.pollMembers();
    ASSERT_EQ(members.count(), 1);

    counting->reads = 0;
    for (int tick = 0; tick < 3; ++tick) {
        nowMs += 1000;
        room.pollTranscript();
        room.pollMembers();
    }
    EXPECT_EQ(counting->reads, 0);
    EXPECT_EQ(transcript.count(), 0);

    store::rooms::addTranscriptLine(other, server(), "Lobby", "Ann -- hello");
    store::rooms::addMember(other, server(), "Lobby", "Ann (asmith)");
    room.pollTranscript();
    room.pollMembers();
    EXPECT_EQ(counting->reads, 2);
    ASSERT_EQ(transcript.count(), 1);
    EXPECT_EQ(transcript.at(0).at(1).value<store::text::TranscriptChange>().kind, Kind::NewHead);
    EXPECT_TRUE(transcript.at(0).at(0).toByteArray().startsWith("Ann -- hello\r\n"));
    ASSERT_EQ(members.count(), 2);
    EXPECT_EQ(members.at(1).at(0).toStringList(), QStringList{"Ann (asmith)"});
}

// Writers put lines in front: a poll that finds the file grown reads the new head and the old
// beginning after it, not the old text again; whatever else changed is read whole.
TEST_F(RoomTest, AGrownTranscriptIsReadOnlyAsFarAsItIsNew)
{
    QByteArray text;
    for (int line = 0; line < 8000; ++line)
        text += QByteArray("Ann -- line ") + QByteArray::number(line).rightJustified(4, '0') + "\r\n";
    const QString path = file("Chat/Rooms/Lobby.txt");
    QByteArray edited = "Zed -- hi\r\n" + text;
    edited[20] = 'X';
    const struct {
        const char* name;
        std::function<void()> change;
        Kind kind;
        bool readWhole;
    } cases[] = {
        {"a line put in front", [&] { store::rooms::addTranscriptLine(other, server(), "Lobby", "Bob -- hi"); },
         Kind::NewHead, false},
        {"grown with another beginning", [&] { writeFile(path, edited); }, Kind::Replaced, true},
        {"cut short", [&] { writeFile(path, "Ann -- only\r\n"); }, Kind::Replaced, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, text);
        room.enter();
        nowMs += 1000;
        room.pollTranscript();
        QSignalSpy changed(&room, &engine::Room::transcriptChanged);
        counting->bytesRead = 0;
        c.change();
        const QByteArray now = other.read(store::paths::roomTranscript(server(), "Lobby"));
        nowMs += 1000;
        room.pollTranscript();
        ASSERT_EQ(changed.count(), 1);
        const auto change = changed.at(0).at(1).value<store::text::TranscriptChange>();
        EXPECT_EQ(change.kind, c.kind);
        EXPECT_TRUE(changed.at(0).at(0).toByteArray() == now);
        EXPECT_TRUE(room.transcript() == now);
        if (c.readWhole)
            EXPECT_GE(counting->bytesRead, now.size());
        else
            EXPECT_EQ(counting->bytesRead, change.headSize + store::text::seenPrefixSize);
    }
}

// New heads read alone do not put off the whole read: it comes every 30 s in a busy room too.
TEST_F(RoomTest, ReadingNewHeadsPutsOffNoWholeRead)
{
    QByteArray text;
    for (int line = 0; line < 800; ++line)
        text += "Ann -- line " + QByteArray::number(line) + "\r\n";
    writeFile(file("Chat/Rooms/Lobby.txt"), text);
    room.enter();
    room.pollTranscript();
    for (int post = 1; post <= 3; ++post) {
        store::rooms::addTranscriptLine(other, server(), "Lobby", QStringLiteral("Ann -- %1").arg(post));
        counting->bytesRead = 0;
        nowMs += 10000;
        room.pollTranscript();
        EXPECT_EQ(counting->bytesRead > text.size(), post == 3) << post;
    }
    EXPECT_TRUE(room.transcript().startsWith("Ann -- 3\r\nAnn -- 2\r\nAnn -- 1\r\n"));
}

// A writer that overwrites in place first claims the file's new length (for a line put in front:
// the old text followed by its own last bytes), then overwrites it from the start and cuts it,
// with the new content pending beside it meanwhile. What a poll finds in between looks settled for
// a moment and must not be shown; the finished write is shown once it comes.
TEST_F(RoomTest, AFileHalfWayThroughAWriteIsNotShown)
{
    const QString path = file("Chat/Rooms/Lobby.txt");
    const QString pending = file("Chat/Rooms/lobby.txt.parlo-pending");
    QByteArray old;
    for (int line = 0; line < 400; ++line)
        old += "Ann -- line " + QByteArray::number(line) + "\r\n";
    const QByteArray head = "Bob -- hi\r\n";
    const QByteArray cleared = "Ann -- cleared\r\n";
    const struct {
        const char* name;
        QByteArray halfWay;
        QByteArray done;
    } cases[] = {
        {"a line put in front, its length claimed", old + old.right(head.size()), head + old},
        {"cleared, overwritten but not yet cut", cleared + old.mid(cleared.size()), cleared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, old);
        room.enter();
        counting->atomic = false;
        nowMs += 1000;
        room.pollTranscript();
        QSignalSpy changed(&room, &engine::Room::transcriptChanged);

        writeFile(pending, "pending");
        writeFile(path, c.halfWay);
        for (int tick = 0; tick < 2; ++tick) {
            nowMs += 1000;
            room.pollTranscript();
        }
        EXPECT_EQ(changed.count(), 0);

        // The end of a write in place may come without a notice (the file keeps its size): the room
        // looks again by itself soon.
        QSignalSpy noticed(&room, &engine::Room::transcriptNoticed);
        writeFile(path, c.done);
        QFile::remove(pending);
        ASSERT_TRUE(noticed.wait(2000));
        nowMs += 1000;
        room.pollTranscript();
        ASSERT_EQ(changed.count(), 1);
        EXPECT_TRUE(changed.at(0).at(0).toByteArray() == c.done);
    }
}

// A write in place ends with its pending file removed. Some servers tell only of files that come
// and go, and the transcript's own last change may come without a notice (overwritten, it keeps its
// size): a change of a file's pending copy is a change of the file.
TEST_F(RoomTest, AChangeOfAFilesPendingCopyIsAChangeOfTheFile)
{
    const QString rooms = store::paths::roomsFolder(server()).relative;
    const QString lists = store::paths::listsFolder(server()).relative;
    QSignalSpy transcriptNoticed(&room, &engine::Room::transcriptNoticed);
    QSignalSpy membersNoticed(&room, &engine::Room::membersNoticed);
    const struct {
        const QString& folder;
        const char* name;
        int transcript, members;
    } cases[] = {
        {rooms, "lobby.txt.parlo-pending", 1, 0},
        {rooms, "LOBBY.TXT.PARLO-PENDING", 1, 0},
        {lists, "lobby.txt.parlo-pending", 0, 1},
        {rooms, "kitchen.txt.parlo-pending", 0, 0},
        {rooms, "lobby.txt.parlo-lock", 0, 0},
        {lists, "lobby.txt.parlo-lock", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transcriptNoticed.clear();
        membersNoticed.clear();
        room.changed(c.folder, c.name);
        EXPECT_EQ(transcriptNoticed.count(), c.transcript);
        EXPECT_EQ(membersNoticed.count(), c.members);
    }
}

// With many rooms, posts in the others are the most of what happens in the folders a room
// watches: none of them makes the room look at its files.
TEST_F(RoomTest, APostInAnotherRoomIsNotNoticed)
{
    ASSERT_TRUE(store::rooms::createRoom(other, server(), "Kitchen", "Ann", {}));
    other.write(store::paths::memberList(server(), "Kitchen"), store::rooms::emptyListBytes());
    room.watchChanges(store.reach(server()));
    ASSERT_TRUE(room.watchingChanges());
    QTest::qWait(50);  // the looks the start of the watch asks for
    QSignalSpy transcriptNoticed(&room, &engine::Room::transcriptNoticed);
    QSignalSpy membersNoticed(&room, &engine::Room::membersNoticed);

    store::rooms::addTranscriptLine(other, server(), "Kitchen", store::rooms::messageLine("Ann", "hi"));
    store::rooms::addMember(other, server(), "Kitchen", store::rooms::memberEntry("Ann", "ann"));
    // Told in order: once the room's own member list is noticed, the other room's writes were told.
    store::rooms::addMember(other, server(), "Lobby", store::rooms::memberEntry("Ann", "ann"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return membersNoticed.count() > 0; }, 20000));
    EXPECT_EQ(transcriptNoticed.count(), 0);

    store::rooms::addTranscriptLine(other, server(), "Lobby", store::rooms::messageLine("Ann", "hi"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return transcriptNoticed.count() > 0; }, 20000));
}

TEST_F(RoomTest, AWriteFoundUnderWayIsReadWhenItsPendingFileGoes)
{
    const QString rooms = store::paths::roomsFolder(server()).relative;
    const QString path = file("Chat/Rooms/Lobby.txt");
    const QString pending = file("Chat/Rooms/lobby.txt.parlo-pending");
    const QByteArray old = "Ann -- hello\r\n";
    writeFile(path, old);
    room.enter();
    counting->atomic = false;
    QSignalSpy noticed(&room, &engine::Room::transcriptNoticed);
    QSignalSpy changed(&room, &engine::Room::transcriptChanged);

    writeFile(pending, "pending");
    writeFile(path, "Bob -- hi\r\n" + old.left(4));
    room.changed(rooms, "Lobby.txt");
    ASSERT_EQ(noticed.count(), 1);
    room.pollTranscript();  // finds the write under way
    EXPECT_EQ(changed.count(), 0);

    writeFile(path, "Bob -- hi\r\n" + old);
    QFile::remove(pending);
    room.changed(rooms, "lobby.txt.parlo-pending");
    ASSERT_EQ(noticed.count(), 2);
    room.pollTranscript();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toByteArray(), "Bob -- hi\r\n" + old);
}

// An edit that keeps size and modification time is invisible to the stamp; the read every 30 s
// (a tick up to a second early included) finds it, even far past the beginning the comparison of
// heads looks at.
TEST_F(RoomTest, TheSafetyNetCatchesAnEditThatKeptSizeAndTime)
{
    QByteArray text;
    for (int line = 0; line < 800; ++line)
        text += QByteArray("Ann -- line ") + QByteArray::number(line).rightJustified(4, '0') + "\r\n";
    const QString path = file("Chat/Rooms/Lobby.txt");
    writeFile(path, text);
    QSignalSpy transcript(&room, &engine::Room::transcriptChanged);
    room.enter();
    room.pollTranscript();

    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray edited = text;
    edited[8000] = 'X';
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(edited);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    counting->reads = 0;
    nowMs += engine::LastRead::fullReadEveryMs - engine::LastRead::readEarlyMs - 1;
    room.pollTranscript();
    EXPECT_EQ(counting->reads, 0);
    EXPECT_EQ(transcript.count(), 0);

    nowMs += 1;
    room.pollTranscript();
    EXPECT_EQ(counting->reads, 1);
    ASSERT_EQ(transcript.count(), 1);
    EXPECT_EQ(transcript.at(0).at(1).value<store::text::TranscriptChange>().kind, Kind::Replaced);
    EXPECT_EQ(transcript.at(0).at(0).toByteArray(), edited);
    EXPECT_EQ(room.transcript(), edited);
}

TEST_F(RoomTest, AMissingFileIsARoomGoneOrALostShareToldOnce)
{
    QSignalSpy gone(&room, &engine::Room::roomGone);
    QSignalSpy failed(&room, &engine::Room::failed);
    room.enter();
    room.pollTranscript();
    room.pollMembers();

    // The member list alone is gone: made again, empty.
    ASSERT_TRUE(QFile::remove(file("Chat/Lists/Lobby.txt")));
    room.pollMembers();
    EXPECT_EQ(other.read(store::paths::memberList(server(), "Lobby")), store::rooms::emptyListBytes());

    // Every folder gone, as when a mount went away: a failure of the share, told once for both polls.
    ASSERT_TRUE(QDir().rename(file("Chat"), file("Away")));
    for (int tick = 0; tick < 3; ++tick) {
        room.pollTranscript();
        room.pollMembers();
    }
    EXPECT_EQ(gone.count(), 0);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toBool());

    // Back again, then lost again: told again.
    ASSERT_TRUE(QDir().rename(file("Away"), file("Chat")));
    room.pollTranscript();
    ASSERT_TRUE(QDir().rename(file("Chat"), file("Away")));
    room.pollTranscript();
    EXPECT_EQ(failed.count(), 2);
    ASSERT_TRUE(QDir().rename(file("Away"), file("Chat")));

    // The transcript alone is gone: the room was deleted.
    ASSERT_TRUE(QFile::remove(file("Chat/Rooms/Lobby.txt")));
    room.pollTranscript();
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(failed.count(), 2);
}

// The global switch is looked at as the room's files are: read when its stamp changed, and at
// least every 30 s; made with its default when missing.
TEST_F(RoomTest, TheGlobalSwitchIsReadWhenItsStampChanges)
{
    engine::GlobalSwitch globalSwitch(store);
    globalSwitch.setClock([this] { return nowMs; });
    QFile::remove(file("Chat/Global.txt"));

    EXPECT_EQ(globalSwitch.enabledLine(server()), "Yes");
    EXPECT_EQ(other.read(store::paths::globalSettings(server())), store::global::defaultBytes());
    const int firstReads = counting->reads;
    for (int tick = 0; tick < 5; ++tick) {
        nowMs += 5000;
        EXPECT_EQ(globalSwitch.enabledLine(server()), "Yes");
    }
    EXPECT_EQ(counting->reads, firstReads);

    store::global::saveOptions(other, server(), "Closed for the move");
    EXPECT_EQ(globalSwitch.enabledLine(server()), "Closed for the move");
    EXPECT_EQ(counting->reads, firstReads + 1);

    nowMs += engine::LastRead::fullReadEveryMs;
    globalSwitch.enabledLine(server());
    EXPECT_EQ(counting->reads, firstReads + 2);
}

// Watched, the switch tells of a change of its file at once, and of no other file beside it.
TEST_F(RoomTest, TheGlobalSwitchIsToldOfAChangeOfItsFileOnlyOnceWatched)
{
    engine::GlobalSwitch globalSwitch(store);
    QSignalSpy noticed(&globalSwitch, &engine::GlobalSwitch::noticed);
    QSignalSpy watching(&globalSwitch, &engine::GlobalSwitch::watchingChanged);
    EXPECT_EQ(globalSwitch.enabledLine(server()), "Yes");
    EXPECT_FALSE(globalSwitch.watchingChanges());  // watching is off unless asked for

    globalSwitch.setWatching(true);
    EXPECT_EQ(globalSwitch.enabledLine(server()), "Yes");
    ASSERT_TRUE(globalSwitch.watchingChanges());
    ASSERT_EQ(watching.count(), 1);
    EXPECT_EQ(watching.at(0).at(0).toBool(), true);

    // The room list lies beside it: its change is not the switch's.
    other.write(store::paths::roomList(server()), "Lobby\r\nEnd of List\r\n");
    QTest::qWait(200);
    EXPECT_EQ(noticed.count(), 0);
    store::global::saveOptions(other, server(), "Closed for the move");
    ASSERT_TRUE(QTest::qWaitFor([&] { return noticed.count() > 0; }, 20000));
    EXPECT_EQ(globalSwitch.enabledLine(server()), "Closed for the move");

    globalSwitch.setWatching(false);
    EXPECT_FALSE(globalSwitch.watchingChanges());
    EXPECT_EQ(watching.count(), 2);
}

// A Samba server without kernel change notification tells only of files that come and go, never
// of a file that is written. A room watching such a share still has each line and each member as
// soon as the writer is done: nothing here runs the room's timers.
TEST(RoomOnAShare, AServerThatTellsOnlyOfFilesComingAndGoingIsWatchedToo)
{
    qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH);
    const std::unique_ptr<SambaServer> samba = SambaServer::startOwn({"kernel change notify = no"});
    store::Backends backends;
    store::Backends otherBackends;
    samba->configure(backends);
    samba->configure(otherBackends);
    const QString server = samba->serverPath("parlo", samba->freshFolder("parlo"));
    store::Store store(backends);
    store::Store other(otherBackends);
    for (const char* folder : {"\\Chat", "\\Chat\\Rooms", "\\Chat\\Rooms\\PW", "\\Chat\\Lists"})
        otherBackends.forServerPath(server).createFolder(QString::fromLatin1(folder));
    ASSERT_TRUE(store::rooms::createRoom(other, server, "Lobby", "Ann", {}));
    other.write(store::paths::memberList(server, "Lobby"), store::rooms::emptyListBytes());

    engine::Room room(store);
    room.setSeat({server, "Lobby", "Bob", "bsmith"});
    room.enter();
    QObject::connect(&room, &engine::Room::transcriptNoticed, &room, &engine::Room::pollTranscript);
    QObject::connect(&room, &engine::Room::membersNoticed, &room, &engine::Room::pollMembers);
    QSignalSpy watching(&room, &engine::Room::watchingChanged);
    room.watchChanges(store.reach(server));
    ASSERT_TRUE(watching.wait(20000));
    ASSERT_TRUE(room.watchingChanges());
    QTest::qWait(500);  // the looks the start of the watch asks for

    QSignalSpy transcript(&room, &engine::Room::transcriptChanged);
    store::rooms::addTranscriptLine(other, server, "Lobby", store::rooms::messageLine("Ann", "hi"));
    ASSERT_TRUE(transcript.wait(20000)) << "the line was never noticed";
    EXPECT_TRUE(transcript.last().at(0).toByteArray().startsWith("Ann -- hi\r\n"));

    QSignalSpy members(&room, &engine::Room::membersChanged);
    store::rooms::addMember(other, server, "Lobby", store::rooms::memberEntry("Ann", "ann"));
    ASSERT_TRUE(members.wait(20000)) << "the member was never noticed";
    EXPECT_EQ(members.last().at(0).toStringList(), QStringList{store::rooms::memberEntry("Ann", "ann")});
}

} // namespace
