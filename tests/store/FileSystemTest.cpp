// The file operations under every backend: letter case, replacement, exclusive creation, listing.
#include "QtPrinters.h"
#include "SambaFixture.h"
#include "StoreEnvironment.h"

#include "store/FileLock.h"
#include "store/RoomFiles.h"
#include "store/StoreError.h"

#include <QRegularExpression>

using namespace store;

namespace {

// Each test sets up files directly with the environment's raw helpers, bypassing the backend, then
// acts through `fs()` with backslash paths in mixed letter case and checks the result raw again.
// `fs()` asks `Backends` for the current server path on every call, which hands back the object it
// already opened for that path. The Store-level tests check that listings leave out lock and
// temporary helper files but keep any name a user gave, even one containing the same markers.
// Failure messages must name the file the user knows. The last tests cover `Backends`: one backend
// per path, normalizing typed server paths, and a path that leads nowhere.
class FileSystemTest : public StoreTest {
protected:
    FileSystem& fs() { return env->backends().forServerPath(server()); }
};

TEST_P(FileSystemTest, FindsEveryLetterCaseFormOfAFolderOrFile)
{
    env->rawWrite("Chat/Global.txt", "Yes");
    env->rawWrite("Chat/Rooms.txt", "End of List");
    // Each folder is tried with and without a trailing backslash and in several letter cases; all
    // must resolve to the folders the raw writes created.
    const char* folders[] = {"\\Chat\\", "\\chat\\", "\\Chat\\Users", "\\Chat\\Users\\", "\\chat\\users\\",
                             "\\Chat\\Rooms\\", "\\chat\\rooms\\", "\\chat\\Rooms\\", "\\Chat\\Rooms\\PW\\",
                             "\\chat\\rooms\\pw\\", "\\chat\\rooms\\PW\\", "\\Chat\\Lists\\", "\\chat\\Lists\\",
                             "\\chat\\lists\\"};
    for (const char* folder : folders)
        EXPECT_TRUE(fs().folderExists(folder)) << folder;
    const char* files[] = {"\\Chat\\Global.txt", "\\chat\\Global.txt", "\\chat\\global.txt",
                           "\\Chat\\Rooms.txt", "\\chat\\Rooms.txt", "\\chat\\rooms.txt"};
    for (const char* file : files) {
        EXPECT_TRUE(fs().fileExists(file)) << file;
        // A file found in any case must never also count as a folder.
        EXPECT_FALSE(fs().folderExists(file)) << file;
    }
    EXPECT_EQ(fs().readAll("\\chat\\global.txt"), "Yes");
    EXPECT_FALSE(fs().fileExists("\\Chat\\Nothing.txt"));
    EXPECT_FALSE(fs().folderExists("\\Chat\\Nothing\\"));
    // `Rooms` exists only as a folder, so asking for it as a file must fail, trailing backslash or
    // not.
    EXPECT_FALSE(fs().fileExists("\\Chat\\Rooms\\"));
}

TEST_P(FileSystemTest, NewNamesTakeTheCaseGivenAndReplacedFilesKeepTheirs)
{
    fs().createFolder("\\chat\\rooms\\Archive\\");
    fs().replace("\\chat\\rooms\\Lobby.txt", "one");
    // Same file, all capitals: the raw listing below holding only `Lobby.txt` shows this overwrote
    // the stored file in its own case rather than adding a second one.
    fs().replace("\\CHAT\\ROOMS\\LOBBY.TXT", "two");
    EXPECT_TRUE(env->rawExists("Chat/Rooms/Archive"));
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Lobby.txt"});
    EXPECT_EQ(env->rawRead("Chat/Rooms/Lobby.txt"), "two");
}

TEST_P(FileSystemTest, ReplacesTheWholeFile)
{
    env->rawWrite("Chat/Rooms/Lobby.txt", "a long old content\r\nof two lines");
    fs().replace("\\Chat\\Rooms\\Lobby.txt", "short");
    EXPECT_EQ(env->rawRead("Chat/Rooms/Lobby.txt"), "short");
    // An empty replacement must leave a zero-byte file, not the old content and not a missing
    // file.
    fs().replace("\\Chat\\Rooms\\Lobby.txt", "");
    EXPECT_EQ(env->rawRead("Chat/Rooms/Lobby.txt"), "");
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Lobby.txt"});  // nothing left beside it
}

TEST_P(FileSystemTest, CreatesExclusivelyWhateverTheCase)
{
    EXPECT_TRUE(fs().createExclusive("\\Chat\\Lists\\lobby.txt.parlo-lock", "me"));
    // A second exclusive creation under the same name fails, and so does the all-capitals form,
    // since lookup ignores case; the content stays "me".
    EXPECT_FALSE(fs().createExclusive("\\Chat\\Lists\\lobby.txt.parlo-lock", "you"));
    EXPECT_FALSE(fs().createExclusive("\\chat\\lists\\LOBBY.TXT.PARLO-LOCK", "you"));
    EXPECT_EQ(env->rawRead("Chat/Lists/lobby.txt.parlo-lock"), "me");
}

TEST_P(FileSystemTest, StampsTellSizeAndChange)
{
    // A missing file yields a stamp with `exists` false rather than an error.
    EXPECT_FALSE(fs().stamp("\\Chat\\Global.txt").exists);
    env->rawWrite("Chat/Global.txt", "Yes");
    const FileStamp first = fs().stamp("\\chat\\global.txt");
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3);
    fs().replace("\\Chat\\Global.txt", "Closed\r\n\r\n");
    // The content grows from 3 to 10 bytes ("Closed" plus two CRLF pairs), so the stamps must
    // differ.
    EXPECT_NE(fs().stamp("\\Chat\\Global.txt"), first);
    // A folder does not stamp as an existing file.
    EXPECT_FALSE(fs().stamp("\\Chat\\").exists);
}

// One look reads what it is asked for between two stamps equal to a stamp by name; a file larger
// than one piece of a read comes whole.
TEST_P(FileSystemTest, ReadsBetweenStampsAllButTheEndItIsToldToLeaveOut)
{
    QByteArray text;
    // Over 3 MiB of text, so one read spans more than one piece.
    for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
        text += "Ann -- line " + QByteArray::number(line) + "\r\n";
    env->rawWrite("Chat/Rooms/Lobby.txt", text);
    const FileStamp stamp = fs().stamp("\\Chat\\Rooms\\Lobby.txt");
    const qint64 size = text.size();
    const struct {
        qint64 leaveOut;
        qint64 read;
    } cases[] = {{0, size}, {1000, size - 1000}, {size - 1, 1}, {size, size}, {size + 5, size}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaveOut);
        const FileRead read = fs().readBetweenStamps("\\chat\\rooms\\lobby.txt", c.leaveOut);
        // The file does not change during the read, so both stamps equal the one taken beforehand.
        EXPECT_EQ(read.before, stamp);
        EXPECT_EQ(read.after, stamp);
        EXPECT_TRUE(read.bytes == text.left(c.read)) << read.bytes.size();
    }
    EXPECT_TRUE(fs().readStart("\\Chat\\Rooms\\Lobby.txt", 10) == text.left(10));
    EXPECT_TRUE(fs().readAll("\\Chat\\Rooms\\Lobby.txt") == text);

    // A missing file reads as empty with a not-existing after-stamp, without throwing.
    const FileRead missing = fs().readBetweenStamps("\\Chat\\Rooms\\Nobody.txt", 0);
    EXPECT_FALSE(missing.after.exists);
    EXPECT_TRUE(missing.bytes.isEmpty());
}

TEST_P(FileSystemTest, DeletesAndLists)
{
    env->rawWrite("Chat/Users/ann.txt", "1\r\n0\r\n1");
    env->rawWrite("Chat/Users/Bob.txt", "1\r\n0\r\n1");
    // The folder is named in lower case, yet the names come back as stored; Bob.txt precedes
    // ann.txt because capitals sort before small letters by code point.
    EXPECT_EQ(fs().listFiles("\\chat\\users\\"), (QStringList{"Bob.txt", "ann.txt"}));
    // A deletion named in other capitals removes the stored `Bob.txt`.
    fs().deleteFile("\\Chat\\Users\\BOB.txt");
    EXPECT_FALSE(env->rawExists("Chat/Users/Bob.txt"));
}

TEST_P(FileSystemTest, StoreListsHideLockAndScratchFiles)
{
    env->rawWrite("Chat/Users/ann.txt", "1\r\n0\r\n1");
    env->rawWrite("Chat/Rooms/Lobby.txt", "x");
    env->rawWrite("Chat/Rooms/Notes.doc", "x");
    {
        // While these locks are held their files sit beside the originals, and the store's
        // listings must still leave them out; the `.txt` filter also drops `Notes.doc`.
        FileLock usersLock(fs(), "\\Chat\\Users\\ann.txt");
        FileLock roomLock(fs(), "\\Chat\\Rooms\\Lobby.txt");
        EXPECT_EQ(store->listFiles(paths::usersFolder(server())), QStringList{"ann.txt"});
        EXPECT_EQ(store->listFiles(paths::roomsFolder(server()), ".txt"), QStringList{"Lobby.txt"});
    }
    // The locks are released at the end of the block, and the raw listing shows their files
    // removed.
    EXPECT_EQ(env->rawList("Chat/Users"), QStringList{"ann.txt"});  // released locks are gone
}

TEST_P(FileSystemTest, RoomsNamedLikeHelperFilesAreListedAndTheirHelperFilesAreNot)
{
    // No user name can meet the rule that hides helper files: rooms created with the helper markers
    // in their names are listed, while a lock taken on them is not.
    const QStringList names = {"a.parlo-tmp-b", "x.parlo-lock", ".parlo-tmp-", "Notes.parlo-lock.parlo-tmp-1"};
    for (const QString& name : names)
        ASSERT_TRUE(rooms::createRoom(*store, server(), name, "Ann", {})) << name.toStdString();
    QStringList expected;
    for (const QString& name : names)
        expected << name + ".txt";
    expected.sort();
    // The lock on the first room adds a helper file whose name ends in a marker; both listings
    // must skip it yet keep every room whose name merely contains one.
    FileLock lock(fs(), paths::roomTranscript(server(), names[0]).relative);
    QStringList listed = store->listFiles(paths::roomsFolder(server()), ".txt");
    listed.sort();
    EXPECT_EQ(listed, expected);
    listed = store->listFiles(paths::roomsFolder(server()));
    listed.sort();
    EXPECT_EQ(listed, expected);
}

TEST_P(FileSystemTest, StoreListsShowEveryNameAUserCanGive)
{
    // Names that hold the program's own markers are still the user's, and are listed.
    const QStringList userNames = {"a.parlo-tmp-b.txt", "x.parlo-lock.txt", ".Lobby.txt.parlo-tmp-1.txt"};
    // Written through the store, so these names with markers are the user's own and must appear
    // both with and without the `.txt` filter.
    for (const QString& name : userNames)
        store->write(paths::roomTranscriptFile(server(), name), "x");
    env->rawWrite("Chat/Rooms/Lobby.txt", "x");
    QStringList expected = userNames + QStringList{"Lobby.txt"};
    expected.sort();
    EXPECT_EQ(store->listFiles(paths::roomsFolder(server()), ".txt"), expected);
    EXPECT_EQ(store->listFiles(paths::roomsFolder(server())), expected);
}

TEST_P(FileSystemTest, FailuresNameTheFileAndWhatFailed)
{
    // Returns an empty string when no `StoreError` is thrown, so each `isEmpty` check below
    // asserts that the operation failed.
    auto messageOf = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const StoreError& error) {
            return error.message();
        }
        return QString();
    };
    const QString read = messageOf([&] { fs().readAll("\\Chat\\Rooms\\Gone.txt"); });
    EXPECT_TRUE(read.startsWith("Could not read \"")) << read.toStdString();
    EXPECT_TRUE(read.contains("Gone.txt")) << read.toStdString();
    const QString write = messageOf([&] { fs().replace("\\Chat\\Nowhere\\Lobby.txt", "x"); });
    EXPECT_TRUE(write.startsWith("Could not write \"")) << write.toStdString();
    EXPECT_TRUE(write.contains("Lobby.txt")) << write.toStdString();
    EXPECT_FALSE(messageOf([&] { fs().deleteFile("\\Chat\\Users\\nobody.txt"); }).isEmpty());
    // A folder is not a file: deleting it by that name fails and leaves it.
    EXPECT_FALSE(messageOf([&] { fs().deleteFile("\\Chat\\Users"); }).isEmpty());
    EXPECT_TRUE(fs().folderExists("\\Chat\\Users"));
    // Creating a folder whose parents are missing fails; the backend does not make them.
    EXPECT_FALSE(messageOf([&] { fs().createFolder("\\Chat\\No\\Such\\"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { fs().listFiles("\\Chat\\No\\"); }).isEmpty());
}

// A write that fails names the file the user knows, in the server path as it was typed (a port
// included), never the program's own helper files beside it.
TEST_P(FileSystemTest, AFailedWriteNamesTheFileTheUserKnows)
{
    const bool samba = GetParam().name == "Samba";
    std::unique_ptr<Backends> typedWithPort;
    QString serverPath = server();
    if (samba) {
        // The same share reached as a user types a server on a port of its own.
        serverPath = server().replace("127.0.0.1\\", QString("127.0.0.1:%1\\").arg(SambaServer::shared().port()));
        typedWithPort = std::make_unique<Backends>();
    }
    Store shared(samba ? *typedWithPort : env->backends());
    try {
        shared.write({serverPath, "\\Chat\\Nowhere\\Lobby.txt"}, "x");
        ADD_FAILURE() << "wrote into a folder that does not exist";
    } catch (const StoreError& error) {
        const QString message = error.message();
        // Either separator may precede `Lobby.txt`, and the closing quote must follow at once, so
        // the name carries no helper suffix.
        EXPECT_TRUE(message.contains(QRegularExpression(R"(Nowhere[/\\]Lobby\.txt")"))) << message.toStdString();
        EXPECT_FALSE(message.contains(".parlo-lock")) << message.toStdString();
        if (samba) {
            // On the share the message must hold the server path as typed, port included.
            EXPECT_TRUE(message.contains(serverPath)) << message.toStdString();
        }
    }
}

PARLO_STORE_SUITE(FileSystemTest);

TEST(Backends, ResolveEachServerPathOnce)
{
    int opened = 0;
    // Counts each time the factory opens a backend.
    Backends backends([&](const QString& serverPath) {
        ++opened;
        return Backends::openDefault(serverPath);
    });
    FileSystem& first = backends.forServerPath("/tmp");
    EXPECT_EQ(&backends.forServerPath("/tmp"), &first);
    backends.forServerPath("/var");
    // The repeated `/tmp` reused its backend, so only `/tmp` and `/var` were opened.
    EXPECT_EQ(opened, 2);
}

TEST(Backends, ATypedServerPathIsStoredInTheShareForm)
{
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"fileserver\\office\\parlo", "fileserver\\office\\parlo"},
        {"\\\\fileserver\\office\\parlo", "fileserver\\office\\parlo"},
        {"\\\\fileserver\\office\\parlo\\", "fileserver\\office\\parlo"},
        {"fileserver\\office\\", "fileserver\\office"},
        {"smb://fileserver/office/parlo", "fileserver\\office\\parlo"},
        {"SMB://fileserver/office/parlo/", "fileserver\\office\\parlo"},
        {"smb://fileserver/office%20chat/caf%C3%A9", "fileserver\\office chat\\caf\u00e9"},
        {"  \\\\fileserver\\office  ", "fileserver\\office"},
        // A local folder is kept as typed.
        {"/srv/parlo", "/srv/parlo"},
        {"/srv/my\\parlo/", "/srv/my\\parlo/"},
        // Empty pieces inside are not guessed away: such a path leads nowhere and is asked again.
        {"fileserver\\\\office", "fileserver\\\\office"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedServerPath(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
    EXPECT_EQ(Backends::locate(storedServerPath("smb://fileserver/office/parlo"), {}).kind, RootPlace::Kind::Share);
}

TEST(Backends, AServerPathThatLeadsNowhereHasNoChatFolder)
{
    Backends backends;
    // A server path stored with its two leading backslashes: the root begins with four.
    FileSystem& fs = backends.forServerPath("\\\\machine\\share");
    EXPECT_FALSE(fs.folderExists("\\chat\\"));
    // Writing there fails with a `StoreError` instead of landing somewhere unexpected.
    EXPECT_THROW(fs.replace("\\Chat\\Global.txt", "Yes"), StoreError);
}

} // namespace
