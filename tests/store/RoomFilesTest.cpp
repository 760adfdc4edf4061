// Room list, transcripts, password files and member lists, as bytes in a real store.
#include "StoreEnvironment.h"

#include "store/RoomFiles.h"
#include "store/StoreError.h"

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <thread>

using namespace store;

namespace {

class RoomFilesTest : public StoreTest {
protected:
    QByteArray transcript(const QString& room) { return env->rawRead("Chat/Rooms/" + room + ".txt"); }
    QByteArray members(const QString& room) { return env->rawRead("Chat/Lists/" + room + ".txt"); }
    std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

    QTemporaryDir scratch;
};

TEST_P(RoomFilesTest, ANewStoreListsNoRoom)
{
    EXPECT_TRUE(rooms::ensureRoomList(*store, server()));
    EXPECT_FALSE(rooms::ensureRoomList(*store, server()));
    EXPECT_EQ(str(env->rawRead("Chat/Rooms.txt")), "End of List");
    const rooms::ListContent list = rooms::readRoomList(*store, server());
    EXPECT_TRUE(list.items.isEmpty());
    EXPECT_TRUE(list.terminated);
}

TEST_P(RoomFilesTest, NewRoomsGoInFrontOfTheRoomList)
{
    rooms::ensureRoomList(*store, server());
    rooms::addToRoomList(*store, server(), "A");
    EXPECT_EQ(str(env->rawRead("Chat/Rooms.txt")), "A\r\nEnd of List");
    rooms::addToRoomList(*store, server(), "B");
    EXPECT_EQ(str(env->rawRead("Chat/Rooms.txt")), "B\r\nA\r\nEnd of List");
    EXPECT_EQ(rooms::readRoomList(*store, server()).items, (QStringList{"B", "A"}));
}

TEST_P(RoomFilesTest, TranscriptsGrowNewestFirst)
{
    EXPECT_TRUE(rooms::createRoom(*store, server(), "Lobby", "Ann", {}));
    EXPECT_EQ(str(transcript("Lobby")), " -- Chatroom created by Ann --");
    rooms::addTranscriptLine(*store, server(), "Lobby", rooms::joinedLine("Bob"));
    EXPECT_EQ(str(transcript("Lobby")), " -- Bob has joined this room. --\r\n -- Chatroom created by Ann --");
    rooms::addTranscriptLine(*store, server(), "lobby", rooms::messageLine("Bob", ""));
    EXPECT_EQ(str(transcript("Lobby")),
              "Bob -- \r\n -- Bob has joined this room. --\r\n -- Chatroom created by Ann --");
    rooms::clearTranscript(*store, server(), "LOBBY");
    EXPECT_EQ(str(transcript("Lobby")), " -- An Administrator has cleared the contents of this room. --");
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Lobby.txt"});
}

TEST_P(RoomFilesTest, ARoomIsNeverCreatedTwice)
{
    env->rawWrite("Chat/Rooms/Lobby.txt", "Ann -- still here");
    EXPECT_TRUE(rooms::roomExists(*store, server(), "lobby"));
    EXPECT_FALSE(rooms::createRoom(*store, server(), "Lobby", "Bob", {}));
    EXPECT_EQ(str(transcript("Lobby")), "Ann -- still here");
}

// A password file can outlive its room (the transcript deleted by hand): a new room of that name
// gets the password its creator gave, or none, never the old one.
TEST_P(RoomFilesTest, ANewRoomHasItsCreatorsPasswordOrNoneWhateverWasLeft)
{
    struct Case {
        QString room;
        QByteArray leftover;  // empty: no password file left
        QString password;
        std::optional<QByteArray> passwordFile;  // nothing: no file
    };
    const Case cases[] = {
        {"Attic", "old\r\n\r\n", "", std::nullopt},
        {"Cellar", "a much longer old password\r\n\r\n", "new", QByteArray("new\r\n\r\n")},
        {"Garden", "", "", std::nullopt},
        {"Hall", "", "new", QByteArray("new\r\n\r\n")},
    };
    for (const Case& c : cases) {
        const QString passwordFile = "Chat/Rooms/PW/" + c.room + ".txt";
        if (!c.leftover.isEmpty())
            env->rawWrite(passwordFile, c.leftover);
        ASSERT_TRUE(rooms::createRoom(*store, server(), c.room, "Ann", c.password));
        EXPECT_EQ(str(transcript(c.room)), " -- Chatroom created by Ann --");
        EXPECT_EQ(env->rawExists(passwordFile), c.passwordFile.has_value()) << c.room.toStdString();
        if (c.passwordFile) {
            EXPECT_EQ(str(env->rawRead(passwordFile)), str(*c.passwordFile));
        }
    }

    // A room that exists keeps its password: creating it again touches nothing.
    env->rawWrite("Chat/Rooms/PW/Attic.txt", "theirs\r\n\r\n");
    EXPECT_FALSE(rooms::createRoom(*store, server(), "attic", "Bob", ""));
    EXPECT_FALSE(rooms::createRoom(*store, server(), "Attic", "Bob", "mine"));
    EXPECT_EQ(str(env->rawRead("Chat/Rooms/PW/Attic.txt")), "theirs\r\n\r\n");
    EXPECT_EQ(str(transcript("Attic")), " -- Chatroom created by Ann --");
}

TEST_P(RoomFilesTest, OldContentIsKeptByteForByte)
{
    // Bytes that are not text in the code page, a bare LF, no final line end: all kept as they were.
    const QByteArray old = "Ann -- caf\xe9\nBob -- \xff\xfe\r\n -- Chatroom created by Ann --";
    env->rawWrite("Chat/Rooms/Lobby.txt", old);
    rooms::addTranscriptLine(*store, server(), "Lobby", rooms::messageLine("Cy", "hi"));
    EXPECT_EQ(str(transcript("Lobby")), str("Cy -- hi\r\n" + old));
}

TEST_P(RoomFilesTest, PasswordsAreReadFromTheFirstLine)
{
    EXPECT_FALSE(rooms::hasPassword(*store, server(), "Lobby"));
    EXPECT_EQ(rooms::readPassword(*store, server(), "Lobby"), std::nullopt);
    env->rawWrite("Chat/Rooms/PW/Lobby.txt", rooms::createdPasswordBytes("abc", store->codec()));
    EXPECT_EQ(env->rawRead("Chat/Rooms/PW/Lobby.txt").size(), 7);
    EXPECT_TRUE(rooms::hasPassword(*store, server(), "lobby"));
    EXPECT_EQ(rooms::readPassword(*store, server(), "Lobby"), QString("abc"));
    env->rawWrite("Chat/Rooms/PW/Lobby.txt", " Abc ");
    EXPECT_EQ(rooms::readPassword(*store, server(), "Lobby"), QString(" Abc "));
}

TEST_P(RoomFilesTest, MembersAreAddedInFrontAndReadUpToTheTerminator)
{
    EXPECT_TRUE(rooms::ensureMemberList(*store, server(), "Lobby"));
    EXPECT_FALSE(rooms::ensureMemberList(*store, server(), "Lobby"));
    EXPECT_EQ(str(members("Lobby")), "End of List");
    rooms::addMember(*store, server(), "Lobby", rooms::memberEntry("Ann", "ann"));
    rooms::addMember(*store, server(), "Lobby", rooms::memberEntry("Bob", "bob"));
    EXPECT_EQ(str(members("Lobby")), "Bob (bob)\r\nAnn (ann)\r\nEnd of List");
    EXPECT_EQ(rooms::readMembers(*store, server(), "Lobby").items, (QStringList{"Bob (bob)", "Ann (ann)"}));
}

TEST_P(RoomFilesTest, LeavingRemovesEveryEqualEntryThroughAScratchCopy)
{
    struct Case {
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"Ann (ann)\r\nEnd of List", "End of List\r\n"},
        {"Ann (ann)\r\nBob (bob)\r\nAnn (ann)\r\nEnd of List", "Bob (bob)\r\nEnd of List\r\n"},
        // Another login or another nickname is somebody else; so is an entry with a blank more.
        {"Ann (bob)\r\nAnnie (ann)\r\nAnn (ann) \r\nAnn (ann)\r\nEnd of List",
         "Ann (bob)\r\nAnnie (ann)\r\nAnn (ann) \r\nEnd of List\r\n"},
        // What follows the terminator is never read and does not survive.
        {"Bob (bob)\r\nEnd of List\r\nAnn (ann)\r\nleft over", "Bob (bob)\r\nEnd of List\r\n"},
        {"End of List\r\n", "End of List\r\n"},
        // A list that lost its terminator is closed again instead of being read past its end.
        {"Bob (bob)\r\nAnn (ann)", "Bob (bob)\r\nEnd of List\r\n"},
    };
    for (const Case& c : cases) {
        env->rawWrite("Chat/Lists/Lobby.txt", c.before);
        rooms::removeMember(*store, server(), "Lobby", "Ann (ann)", scratch.path());
        EXPECT_EQ(str(members("Lobby")), str(c.after)) << str(c.before);
        EXPECT_TRUE(QDir(scratch.path()).isEmpty()) << "the scratch copy is gone";
    }
}

TEST_P(RoomFilesTest, ContentThatMustBeThereIsNeverReplacedWhenItIsNot)
{
    // A member list always holds its terminator: found empty, it is damaged or being written, and
    // nothing is written on it; the message says the file is empty.
    env->rawWrite("Chat/Lists/Lobby.txt", "");
    store->setTiming({.readAttempts = 3, .readRetryMs = 1, .settleMs = 20, .lock = {}});
    try {
        rooms::removeMember(*store, server(), "Lobby", "Ann (ann)", scratch.path());
        ADD_FAILURE() << "an empty member list was rewritten";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().endsWith(": the file is empty.")) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains("Lobby.txt")) << error.message().toStdString();
    }
    EXPECT_THROW(rooms::addMember(*store, server(), "Lobby", "Ann (ann)"), StoreError);
    EXPECT_THROW(rooms::readMembers(*store, server(), "Lobby"), StoreError);
    EXPECT_EQ(store->poll(paths::memberList(server(), "Lobby")).state, PollState::Unsettled);
    EXPECT_EQ(str(members("Lobby")), "");
    EXPECT_THROW(rooms::addMember(*store, server(), "Gone", "Ann (ann)"), StoreError);
    EXPECT_FALSE(env->rawExists("Chat/Lists/Gone.txt"));
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

TEST_P(RoomFilesTest, AnEmptyTranscriptThatStaysEmptyIsAnEmptyRoom)
{
    // An administrator may save a room's content empty: the room is shown empty and stays usable.
    env->rawWrite("Chat/Rooms/Lobby.txt", "");
    store->setTiming({.readAttempts = 3, .readRetryMs = 1, .settleMs = 20, .lock = {}});
    const Poll poll = store->poll(paths::roomTranscript(server(), "lobby"));
    EXPECT_EQ(poll.state, PollState::Read);
    EXPECT_EQ(str(poll.bytes), "");
    EXPECT_EQ(str(store->read(paths::roomTranscriptFile(server(), "Lobby.txt"))), "");
    rooms::addTranscriptLine(*store, server(), "Lobby", rooms::messageLine("Ann", "hi"));
    EXPECT_EQ(str(transcript("Lobby")), "Ann -- hi\r\n");
    rooms::addTranscriptLine(*store, server(), "Lobby", rooms::joinedLine("Bob"));
    EXPECT_EQ(str(transcript("Lobby")), " -- Bob has joined this room. --\r\nAnn -- hi\r\n");
}

TEST_P(RoomFilesTest, AnEmptyTranscriptBeingFilledIsNotTakenForEmpty)
{
    // Another client cuts the file and then writes it: the line goes in front of what it wrote.
    const QByteArray old = " -- Chatroom created by Ann --";
    env->rawWrite("Chat/Rooms/Lobby.txt", "");
    store->setTiming({.readAttempts = 40, .readRetryMs = 25, .settleMs = 400, .lock = {}});
    FileSystem& writer = env->backends().forServerPath(server());
    std::thread filling([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writer.replace("\\Chat\\Rooms\\Lobby.txt", old);
    });
    const Poll poll = store->poll(paths::roomTranscript(server(), "Lobby"));
    filling.join();
    EXPECT_FALSE(poll.state == PollState::Read && poll.bytes.isEmpty()) << "a file being written was shown empty";

    env->rawWrite("Chat/Rooms/Lobby.txt", "");
    std::thread fillingAgain([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writer.replace("\\Chat\\Rooms\\Lobby.txt", old);
    });
    rooms::addTranscriptLine(*store, server(), "Lobby", rooms::messageLine("Bob", "hi"));
    fillingAgain.join();
    EXPECT_EQ(str(transcript("Lobby")), str("Bob -- hi\r\n" + old));
}

PARLO_STORE_SUITE(RoomFilesTest);

} // namespace
