// Text in a real store shared by clients of different languages and systems: what is written for
// which text, how every kind of line reads, and names that are not plain ASCII.
#include "StoreEnvironment.h"

#include "store/RoomFiles.h"

#include <QTemporaryDir>

using namespace store;

namespace {

std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

class StoreTextTest : public StoreTest {
protected:
    // A client of this store whose legacy code page is `number`.
    std::unique_ptr<Store> client(int number)
    {
        return std::make_unique<Store>(env->backends(), text::Codec(*platform::CodePage::make(number)));
    }
    QByteArray transcript() { return env->rawRead("Chat/Rooms/Lobby.txt"); }
};

// One line as a client of each legacy code page writes it, and as every client reads it back.
TEST_P(StoreTextTest, EachLineIsWrittenAndReadByTheSameRule)
{
    struct Case {
        const char* what;
        int codePage;
        const char* message;  // UTF-8
        QByteArray line;      // the line in the file
    };
    const Case cases[] = {
        {"accents a Western client has", 1252, "Zo\u00eb -- Gr\u00fc\u00dfe \u20ac", "Ann -- Zo\xeb -- Gr\xfc\xdf" "e \x80"},
        {"a check mark and CJK", 1252, "\u2713 \u65e5\u672c", "Ann -- \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac"},
        {"Cyrillic on a Western store", 1252, "\u041f\u0440\u0438", "Ann -- \xd0\x9f\xd1\x80\xd0\xb8"},
        {"Cyrillic on a Cyrillic store", 1251, "\u041f\u0440\u0438\u0432\u0435\u0442", "Ann -- \xcf\xf0\xe8\xe2\xe5\xf2"},
        {"accents on a Cyrillic store", 1251, "Ren\u00e9", "Ann -- Ren\xc3\xa9"},
        {"Japanese on a Japanese store", 932, "\u65e5\u672c", "Ann -- \x93\xfa\x96{"},
    };
    const QByteArray old = "Bob -- Ren\xe9\r\n -- Chatroom created by Bob --";
    for (const Case& c : cases) {
        auto writer = client(c.codePage);
        env->rawWrite("Chat/Rooms/Lobby.txt", old);
        rooms::addTranscriptLine(*writer, server(), "Lobby", rooms::messageLine("Ann", QString::fromUtf8(c.message)));
        const QByteArray written = transcript();
        EXPECT_EQ(str(written), str(c.line + "\r\n" + old)) << c.what;
        EXPECT_FALSE(written.contains('\x1a')) << c.what;  // the stand-in for a missing character
        // Read back by a client of the same code page, whatever the other lines are.
        const QStringList lines = writer->codec().decode(writer->read(paths::roomTranscript(server(), "Lobby"))).split("\r\n");
        EXPECT_EQ(lines.value(0), "Ann -- " + QString::fromUtf8(c.message)) << c.what;
    }
}

// A transcript written by a Windows client and a client writing UTF-8 shows every line right.
TEST_P(StoreTextTest, AMixedTranscriptReadsRight)
{
    env->rawWrite("Chat/Rooms/Lobby.txt",
                  "Zo\xc3\xab -- \xe2\x9c\x93 done\r\nRen\xe9 -- Gr\xfc\xdf" "e aus K\xf6ln\n -- Chatroom created by Ren\xe9 --");
    auto reader = client(1252);
    EXPECT_EQ(reader->codec().decode(reader->read(paths::roomTranscript(server(), "Lobby"))),
              QString::fromUtf8("Zo\u00eb -- \u2713 done\r\nRen\u00e9 -- Gr\u00fc\u00dfe aus K\u00f6ln\n -- Chatroom created by Ren\u00e9 --"));
}

TEST_P(StoreTextTest, PasswordsCompareAsText)
{
    auto reader = client(1252);
    for (const QByteArray& stored : {QByteArray("caf\xe9\r\n\r\n"), QByteArray("caf\xc3\xa9")}) {
        env->rawWrite("Chat/Rooms/PW/Lobby.txt", stored);
        EXPECT_EQ(rooms::readPassword(*reader, server(), "Lobby"), QString::fromUtf8("caf\u00e9")) << str(stored);
    }
    // A password typed on a client writing UTF-8 matches on a Western one.
    env->rawWrite("Chat/Rooms/PW/Lobby.txt", rooms::createdPasswordBytes(QString::fromUtf8("\u2713caf\u00e9"), client(1251)->codec()));
    EXPECT_EQ(rooms::readPassword(*reader, server(), "Lobby"), QString::fromUtf8("\u2713caf\u00e9"));
}

// Leaving removes the entry however it was written, and keeps the bytes of everybody else's.
TEST_P(StoreTextTest, LeavingFindsTheEntryAsText)
{
    env->rawWrite("Chat/Lists/Lobby.txt", "Zo\xc3\xab (zoe)\r\nRen\xe9 (rene)\r\nZo\xeb (zoe)\r\nEnd of List");
    QTemporaryDir scratch;
    rooms::removeMember(*client(1252), server(), "Lobby", rooms::memberEntry(QString::fromUtf8("Zo\u00eb"), "zoe"),
                        scratch.path());
    EXPECT_EQ(str(env->rawRead("Chat/Lists/Lobby.txt")), "Ren\xe9 (rene)\r\nEnd of List\r\n");
}

// Room names are file names, and file names on a share are Unicode: a room made by another client
// under a name with accents is the same room here, and the other way round. The room list holds
// the name as text.
TEST_P(StoreTextTest, RoomNamesBeyondAsciiAreTheSameFilesForEveryClient)
{
    env->rawWrite("Chat/Rooms/Caf\u00e9.txt", " -- Chatroom created by Ann --");
    auto western = client(1252);
    const QString cafe = QString::fromUtf8("Caf\u00e9");
    EXPECT_TRUE(rooms::roomExists(*western, server(), cafe));
    EXPECT_TRUE(rooms::roomExists(*western, server(), QString::fromUtf8("CAF\u00c9")));
    EXPECT_TRUE(western->listFiles(paths::roomsFolder(server()), ".txt").contains(cafe + ".txt"));

    const QString names[] = {QString::fromUtf8("Zo\u00eb"), QString::fromUtf8("\u041f\u0440\u0438"),
                             QString::fromUtf8("\u65e5\u672c")};
    rooms::ensureRoomList(*western, server());
    for (const QString& name : names) {
        ASSERT_TRUE(rooms::createTranscript(*western, server(), name, "Ann"));
        EXPECT_TRUE(env->rawList("Chat/Rooms").contains(name + ".txt")) << name.toStdString();
        rooms::addToRoomList(*western, server(), name);
    }
    EXPECT_EQ(str(env->rawRead("Chat/Rooms.txt")),
              "\xe6\x97\xa5\xe6\x9c\xac\r\n\xd0\x9f\xd1\x80\xd0\xb8\r\nZo\xeb\r\nEnd of List");
    EXPECT_EQ(rooms::readRoomList(*client(1251), server()).items.value(1), names[1]);
}

PARLO_STORE_SUITE(StoreTextTest);

} // namespace
