// Symbolic links planted in the store by another user of a folder or mounted share: never followed.
#include "QtPrinters.h"
#include "StoreEnvironment.h"

#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <stdio.h>

using namespace store;

namespace {

// Only the "Local" and "MountedShare" environments are kept: their store sits in a folder where
// plant() can put links with std::filesystem.
std::vector<EnvironmentKind> folderEnvironments()
{
    std::vector<EnvironmentKind> kinds = storeEnvironments();
    std::erase_if(kinds, [](const EnvironmentKind& kind) { return kind.name != "Local" && kind.name != "MountedShare"; });
    return kinds;
}

// The path goes through QFile::encodeName, so the link gets the same bytes Qt uses for that file
// name.
std::filesystem::path native(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Each test gets its own temporary `victim` folder outside the store, holding diary.txt with
// "private". Links point into it, and afterwards it is checked to be unchanged.
class LinksTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // QTemporaryDir creates its folder when constructed, so only its validity is checked
        // before diary.txt is written.
        ASSERT_TRUE(victim.isValid());
        QFile diary(victim.filePath("diary.txt"));
        ASSERT_TRUE(diary.open(QIODevice::WriteOnly));
        diary.write("private");
    }

    // `entry` (below the root, with "/") becomes a link to `target`.
    void plant(const QString& entry, const QString& target)
    {
        // `entry` uses "/" and is resolved under the server root.
        const QString at = QDir(server()).filePath(entry);
        // Whatever is at that name is removed first, because create_symlink fails on an existing
        // entry. A folder entry such as "Chat/Lists" is removed with all its contents.
        if (QFileInfo(at).isDir())
            QDir(at).removeRecursively();
        else
            QFile::remove(at);
        std::error_code error;
        // The error_code overload turns a failure into an assertion with the system message
        // instead of an exception.
        std::filesystem::create_symlink(native(target), native(at), error);
        ASSERT_FALSE(error) << error.message();
    }

    // Hidden files are included so a dot-file left in the victim folder would show. The list is
    // sorted for comparison.
    QStringList victimFiles() const { return QDir(victim.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir victim;
};

// Each operation must throw a StoreError whose message names the planted path as a symbolic link.
// Afterwards the victim folder must hold only diary.txt, still reading "private".
TEST_P(LinksTest, ALinkInsideTheStoreIsNeverFollowedAndTheMessageNamesIt)
{
    using Operation = std::function<void(Store&, const QString& server)>;
    struct Case {
        const char* entry;     // planted as a link
        const char* target;    // in the victim's folder
        const char* what;
        Operation operation;
    };
    // Links point at a file, at the victim folder itself (".") and, for creation, at a name that
    // does not exist ("new.txt"). The room is looked up as "evil" while the link is Evil.txt.
    const Case cases[] = {
        {"Chat/Rooms/Evil.txt", "diary.txt", "joining a room",
         [](Store& s, const QString& server) { rooms::addTranscriptLine(s, server, "Evil", rooms::joinedLine("Bob")); }},
        {"Chat/Rooms/Evil.txt", "diary.txt", "reading a room",
         [](Store& s, const QString& server) { s.read(paths::roomTranscript(server, "Evil")); }},
        {"Chat/Rooms/Evil.txt", "diary.txt", "polling a room",
         [](Store& s, const QString& server) { s.poll(paths::roomTranscript(server, "Evil")); }},
        {"Chat/Rooms/Evil.txt", "diary.txt", "looking for a room",
         [](Store& s, const QString& server) { rooms::roomExists(s, server, "evil"); }},
        {"Chat/Rooms/New.txt", "new.txt", "creating a room over a dangling link",
         [](Store& s, const QString& server) { rooms::createRoom(s, server, "New", "Bob", {}); }},
        {"Chat/Rooms/Evil.txt", "diary.txt", "an administrator saving a room",
         [](Store& s, const QString& server) { s.write(paths::roomTranscriptFile(server, "Evil.txt"), "x"); }},
        {"Chat/Rooms/Evil.txt", "diary.txt", "clearing a room",
         [](Store& s, const QString& server) { s.deleteFile(paths::roomTranscript(server, "Evil")); }},
        {"Chat/Lists", ".", "entering a room",
         [](Store& s, const QString& server) { rooms::ensureMemberList(s, server, "Lobby"); }},
        {"Chat/Lists", ".", "joining a room's members",
         [](Store& s, const QString& server) { rooms::addMember(s, server, "Lobby", "Bob (bob)"); }},
        {"Chat/Rooms/PW", ".", "looking for a password",
         [](Store& s, const QString& server) { rooms::readPassword(s, server, "Lobby"); }},
        {"Chat/Users/bob.txt", "diary.txt", "reading a user record",
         [](Store& s, const QString& server) { ensureUserRecord(s, server, "bob"); }},
        {"Chat/Users", ".", "listing the users",
         [](Store& s, const QString& server) { s.listFiles(paths::usersFolder(server)); }},
        {"Chat", ".", "finding the store",
         [](Store& s, const QString& server) { s.folderExists(paths::chatFolder(server)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // env and store are rebuilt every round, so the link planted in one case is gone in the
        // next.
        env = GetParam().make();
        store = std::make_unique<Store>(env->backends());
        // The ordinary folders exist, so the planted link is the only irregular entry an operation
        // meets.
        for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"})
            env->rawMakeFolder(folder);
        env->rawWrite("Chat/Lists/Lobby.txt", "End of List");
        plant(c.entry, victim.filePath(c.target));
        // A normal return counts as a failure: the operation went through the link instead of
        // refusing it.
        try {
            c.operation(*store, server());
            ADD_FAILURE() << "the link was followed";
        } catch (const StoreError& error) {
            const QString linkShown = "\"" + QDir(server()).filePath(c.entry) + "\" is a symbolic link";
            EXPECT_TRUE(error.message().contains(linkShown)) << error.message().toStdString();
        }
        // Nothing may have been created or removed in the victim folder, and the diary's content
        // must be unchanged.
        EXPECT_EQ(victimFiles(), QStringList{"diary.txt"});
        QFile diary(victim.filePath("diary.txt"));
        ASSERT_TRUE(diary.open(QIODevice::ReadOnly));
        EXPECT_EQ(diary.readAll(), "private");
    }
}

TEST_P(LinksTest, ALinkSwappedInWhileTheStoreIsUsedIsNotFollowedEither)
{
    // Another user swaps the Lists folder with a link to the victim's folder over and over, each
    // swap at once (RENAME_EXCHANGE): a path checked a moment ago may lead elsewhere when opened.
    QFile planted(victim.filePath("Lobby.txt"));
    // The victim folder gets its own Lobby.txt, so a read through the swapped-in link would return
    // "private".
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("private");
    planted.close();
    env->rawWrite("Chat/Lists/Lobby.txt", "End of List");
    // "Chat/Elsewhere" links to the victim folder. Each exchange swaps it with the real Lists
    // folder in one step, so the name "Chat/Lists" keeps flipping between the two.
    plant("Chat/Elsewhere", victim.path());
    const QByteArray lists = QFile::encodeName(QDir(server()).filePath("Chat/Lists"));
    const QByteArray elsewhere = QFile::encodeName(QDir(server()).filePath("Chat/Elsewhere"));
    std::atomic<bool> done = false;
    // The loop swaps until `done` is set; a failed renameat2 is ignored.
    std::thread swapping([&] {
        while (!done)
            ::renameat2(AT_FDCWD, lists.constData(), AT_FDCWD, elsewhere.constData(), RENAME_EXCHANGE);
    });
    // The FileSystem backend is called directly, below Store, with backslash paths relative to the
    // server.
    FileSystem& fs = env->backends().forServerPath(server());
    // Writes in place open the file; a local folder's rename writes are checked when resolved.
    const bool writesInPlace = GetParam().name == "MountedShare";
    int reads = 0;
    // A StoreError in a round is accepted as a refusal. Only reading "private", or writing into
    // the victim's file, fails the test.
    for (int i = 0; i < 3000; ++i) {
        try {
            EXPECT_NE(fs.readAll("\\Chat\\Lists\\Lobby.txt"), "private") << "read through the link";
            ++reads;
            if (writesInPlace)
                fs.replace("\\Chat\\Lists\\Lobby.txt", "End of List");
        } catch (const StoreError&) {
        }
    }
    done = true;
    swapping.join();
    // At least one read must succeed, showing the file system was exercised and did not refuse
    // every round.
    EXPECT_GT(reads, 0);
    // The victim's Lobby.txt must still read "private", so no replace landed in it.
    QFile diary(victim.filePath("Lobby.txt"));
    ASSERT_TRUE(diary.open(QIODevice::ReadOnly));
    EXPECT_EQ(diary.readAll(), "private");
    EXPECT_EQ(victimFiles(), (QStringList{"Lobby.txt", "diary.txt"}));
}

// A listing leaves out both a link pointing outside the store and one pointing at a file inside
// it.
TEST_P(LinksTest, LinksAreLeftOutOfListings)
{
    env->rawWrite("Chat/Rooms/Lobby.txt", "x");
    plant("Chat/Rooms/Evil.txt", victim.filePath("diary.txt"));
    plant("Chat/Rooms/Inside.txt", QDir(server()).filePath("Chat/Rooms/Lobby.txt"));
    EXPECT_EQ(store->listFiles(paths::roomsFolder(server()), ".txt"), QStringList{"Lobby.txt"});
}

TEST_P(LinksTest, TheServerPathMayLeadToTheStoreThroughALink)
{
    // The user chooses the server path: a link there (a share mounted elsewhere) is theirs to follow.
    const QString linkedRoot = victim.filePath("parlo");
    std::error_code error;
    // The link is put at the root itself, outside the store folders, pointing at the real server
    // folder.
    std::filesystem::create_symlink(native(server()), native(linkedRoot), error);
    ASSERT_FALSE(error) << error.message();
    Store linked(env->backends());
    ASSERT_TRUE(linked.folderExists(paths::chatFolder(linkedRoot)));
    ASSERT_TRUE(rooms::createRoom(linked, linkedRoot, "Lobby", "Ann", {}));
    // The room is looked up as "lobby". The expected bytes show the new line put in front of the
    // creation line with CR LF.
    rooms::addTranscriptLine(linked, linkedRoot, "lobby", rooms::joinedLine("Bob"));
    EXPECT_EQ(env->rawRead("Chat/Rooms/Lobby.txt"), " -- Bob has joined this room. --\r\n -- Chatroom created by Ann --");
}

// The empty prefix leaves test names as the suite plus the environment's name.
INSTANTIATE_TEST_SUITE_P(, LinksTest, ::testing::ValuesIn(folderEnvironments()),
                         [](const ::testing::TestParamInfo<EnvironmentKind>& info) { return info.param.name; });

} // namespace
