// Room list, transcripts, password files and member lists, as bytes in a real store.
#include "StoreEnvironment.h"

#include "store/RoomFiles.h"
#include "store/StoreError.h"

#include <QDir>
#include <QTemporaryDir>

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
    EXPECT_TRUE(rooms::createTranscript(*store, server(), "Lobby", "Ann"));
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
    EXPECT_FALSE(rooms::createTranscript(*store, server(), "Lobby", "Bob"));
    EXPECT_EQ(str(transcript("Lobby")), "Ann -- still here");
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
    env->rawWrite("Chat/Rooms/PW/Lobby.txt", rooms::createdPasswordBytes("abc", store->codePage()));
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
    // An empty transcript or member list is what a torn read looks like: nothing is written on it.
    env->rawWrite("Chat/Rooms/Lobby.txt", "");
    env->rawWrite("Chat/Lists/Lobby.txt", "");
    store->setTiming({3, 1, {}});
    EXPECT_THROW(rooms::addTranscriptLine(*store, server(), "Lobby", "Ann -- hi"), StoreError);
    EXPECT_THROW(rooms::removeMember(*store, server(), "Lobby", "Ann (ann)", scratch.path()), StoreError);
    EXPECT_EQ(str(transcript("Lobby")), "");
    EXPECT_EQ(str(members("Lobby")), "");
    EXPECT_THROW(rooms::addMember(*store, server(), "Gone", "Ann (ann)"), StoreError);
    EXPECT_FALSE(env->rawExists("Chat/Lists/Gone.txt"));
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

PARLO_STORE_SUITE(RoomFilesTest);

} // namespace
