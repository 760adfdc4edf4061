/*
 * Tests room and user administration against a temporary folder that SetUp fills with the Chat
 * folders and one room, Lobby, with its transcript, member list and password files. The room test
 * takes one RoomAdministration through open, refresh, save and close. It checks that a save writes
 * nothing until both the transcript and the member list have been read, that a read failure is
 * reported once until a good look, and what bytes a save leaves. The switch test round-trips the
 * global startup options, and the user test checks that a record that failed to load blocks saving
 * and how an empty fixed nickname is written.
 */
#include "engine/RoomAdministration.h"
#include "engine/UserAdministration.h"

#include "FolderStore.h"
#include "QtPrinters.h"
#include "store/Backends.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder store with room "Lobby": transcript, member list and password.
class AdministrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(folder_store::makeChatFolders(dir.path()));
        put("Chat/Rooms/Lobby.txt", "Ann: hi\nBob: hello");
        // The list uses CR LF endings and a quoted end marker; a later refresh expects "Ann
        // (asmith)", "\"END OF LIST\"" and a trailing "" back, the empty element being what
        // follows the last CR LF.
        put("Chat/Lists/Lobby.txt", "Ann (asmith)\r\n\"END OF LIST\"\r\n");
        put("Chat/Rooms/PW/Lobby.txt", "secret");
    }

    QString server() const { return dir.path(); }
    QString file(const char* relative) const { return dir.path() + "/" + QString::fromLatin1(relative); }
    // ASSERT_TRUE in a void helper only returns from the helper, not from the test, but the fatal
    // failure is still recorded.
    void put(const char* relative, const QByteArray& bytes)
    {
        QFile out(file(relative));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    // A file that cannot be opened reads as "<missing>", so one EXPECT_EQ can check either absence
    // or content.
    QByteArray bytes(const char* relative) const
    {
        QFile in(file(relative));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    store::Backends backends;
    // Members are built in declaration order, so backends exists before it is handed to Store
    // here.
    store::Store store{backends};
};

TEST_F(AdministrationTest, ARoomIsSavedOnlyOnceBothItsFilesWereReadAndAFailureIsToldOnceUntilThen)
{
    engine::RoomAdministration rooms(store);
    rooms.setRoomsFolder(server());
    EXPECT_EQ(rooms.rooms(), QStringList{"Lobby.txt"});

    // With only the member list gone, open still returns the transcript and password, names the
    // room in failure, and gives members as a single empty line.
    ASSERT_TRUE(QFile::remove(file("Chat/Lists/Lobby.txt")));
    engine::RoomAdministration::Look look = rooms.open(server(), "Lobby.txt");
    EXPECT_TRUE(look.failure.contains("Lobby.txt")) << look.failure.toStdString();
    EXPECT_EQ(look.transcript, QStringList({"Ann: hi", "Bob: hello"}));
    EXPECT_EQ(look.members, QStringList{""});
    EXPECT_EQ(look.password, "secret");
    // While canSave is false, save writes nothing: the three byte checks below find every file as
    // it was.
    EXPECT_FALSE(rooms.canSave());
    rooms.save({"wiped"}, {""}, "");
    EXPECT_EQ(bytes("Chat/Rooms/Lobby.txt"), "Ann: hi\nBob: hello");
    EXPECT_EQ(bytes("Chat/Rooms/PW/Lobby.txt"), "secret");
    EXPECT_EQ(bytes("Chat/Lists/Lobby.txt"), "<missing>");

    // Still missing: quiet. Back again: shown, and saving is possible.
    look = rooms.refresh();
    // The second miss of the same file gives an empty failure and leaves members unset.
    EXPECT_EQ(look.failure, "");
    EXPECT_FALSE(look.members);
    put("Chat/Lists/Lobby.txt", "Ann (asmith)\r\n\"END OF LIST\"\r\n");
    look = rooms.refresh();
    EXPECT_EQ(look.failure, "");
    EXPECT_EQ(look.members, QStringList({"Ann (asmith)", "\"END OF LIST\"", ""}));
    ASSERT_TRUE(rooms.canSave());

    // Unedited lines keep their bytes; the edited one ends in CR LF; an empty password removes it.
    rooms.save({"Cid: new", "Ann: hi", "Bob: hello"}, *look.members, "");
    EXPECT_EQ(bytes("Chat/Rooms/Lobby.txt"), "Cid: new\r\nAnn: hi\nBob: hello");
    EXPECT_EQ(bytes("Chat/Rooms/PW/Lobby.txt"), "<missing>");

    // A new failure after a good look is told again, once.
    ASSERT_TRUE(QFile::remove(file("Chat/Rooms/Lobby.txt")));
    EXPECT_NE(rooms.refresh().failure, "");
    EXPECT_EQ(rooms.refresh().failure, "");

    // A closed room is looked at no more.
    rooms.close();
    put("Chat/Rooms/Lobby.txt", "back");
    look = rooms.refresh();
    // Writing the transcript back after close changes nothing: refresh gives no transcript and
    // saving stays refused.
    EXPECT_FALSE(look.transcript);
    EXPECT_FALSE(rooms.canSave());
}

TEST_F(AdministrationTest, TheGlobalSwitchReadsBackAsSaved)
{
    engine::RoomAdministration rooms(store);
    // A missing settings file means open, and reading it does not create it.
    engine::RoomAdministration::StartupOptions options = rooms.startupOptions(server());
    ASSERT_TRUE(options.access);
    EXPECT_FALSE(options.access->closed);
    // Without a room list file there is no room list, and it is the one failure recorded.
    EXPECT_FALSE(options.roomList);
    ASSERT_EQ(options.failures.size(), 1);  // the room list
    EXPECT_FALSE(QFile::exists(file("Chat/Global.txt")));

    // What is saved, and whether leavesAccessOpen must judge that as open; the value read back
    // must agree with it.
    struct Case {
        bool closed;
        QString reason;
        bool open;
    };
    // Traced: closed with "Yes" reads back open with no reason; closed with "" reads back closed
    // with reason ""; open reads back with no reason, so the saved "ignored" is dropped.
    for (const Case& c : {Case{true, "Moving to the new server", false}, Case{false, "ignored", true},
                          Case{true, "Yes", true}, Case{true, "", false}}) {
        SCOPED_TRACE(c.reason.toStdString());
        EXPECT_EQ(engine::RoomAdministration::leavesAccessOpen(c.closed, c.reason), c.open);
        // After this save with the room list {"Lobby"}, each read has a room list and no failures,
        // unlike the first read.
        rooms.saveStartupOptions(server(), c.closed, c.reason, {"Lobby"});
        options = rooms.startupOptions(server());
        ASSERT_TRUE(options.access);
        EXPECT_EQ(options.access->closed, !c.open);
        EXPECT_EQ(options.access->reason, c.open ? QString() : c.reason);
        EXPECT_TRUE(options.roomList);
        EXPECT_TRUE(options.failures.isEmpty());
    }
}

TEST_F(AdministrationTest, AUserRecordThatFailedToLoadTakesNoSave)
{
    // Both records are three CR LF separated lines; bob's first line, Bobby, comes back as
    // defaultNick with option NoNick.
    put("Chat/Users/bob.txt", "Bobby\r\n1\r\n1");
    put("Chat/Users/carol.txt", "1\r\n0\r\n1");
    engine::UserAdministration users(store);
    users.setUsersFolder(server());
    EXPECT_EQ(users.users(), QStringList({"bob.txt", "carol.txt"}));

    const engine::UserAdministration::Choices bob = users.load(server(), "bob.txt");
    EXPECT_EQ(bob.option, engine::UserAdministration::AccessOption::NoNick);
    EXPECT_EQ(bob.defaultNick, "Bobby");
    ASSERT_TRUE(QFile::remove(file("Chat/Users/carol.txt")));
    // The failed load throws and also drops the record loaded before it: hasRecord is false, and
    // the save after it leaves bob's file untouched and does not create carol's.
    EXPECT_ANY_THROW(users.load(server(), "carol.txt"));
    EXPECT_FALSE(users.hasRecord());
    users.save(server(), {});
    EXPECT_EQ(bytes("Chat/Users/bob.txt"), "Bobby\r\n1\r\n1");
    EXPECT_EQ(bytes("Chat/Users/carol.txt"), "<missing>");

    // An empty fixed nickname is written as the one that names nobody.
    users.load(server(), "bob.txt");
    // Choices are filled positionally: option, fixed nickname, then two flags; the nickname here
    // is empty.
    users.save(server(), {engine::UserAdministration::AccessOption::NoNick, "", false, true});
    EXPECT_EQ(users.load(server(), "bob.txt").defaultNick,
              engine::UserAdministration::fixedNicknameAsWritten(""));
    EXPECT_EQ(engine::UserAdministration::fixedNicknameAsWritten(""), "-");
}

} // namespace
