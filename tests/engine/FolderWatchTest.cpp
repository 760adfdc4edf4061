/*
 * Tests FolderWatch, which reports changes in chosen folders of a store through its changed
 * signal, with a folder and, when known, a file name. A parameterised fixture runs the same cases
 * on a local folder, on a Samba share and on that share listed as mounted, with a second client
 * doing the writes. Other tests cover the number of kernel watches, which file-system types count
 * as watchable, a server path that leads nowhere, and the helper process that watches a share.
 * Helper behaviour checked includes starting again after it dies or fails to start, ending when
 * its stdin closes, and keeping the password out of its command line and environment. Since
 * notifications arrive asynchronously, every check polls against a deadline.
 */
#include "engine/FolderWatch.h"
#include "engine/WatchProtocol.h"

#include "QtPrinters.h"
#include "SambaFixture.h"
#include "platform/FolderNotification.h"
#include "platform/Mounts.h"
#include "store/LocalFileSystem.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <signal.h>

namespace {

using engine::FolderWatch;

// Generous: the loaded machines of a test run; nothing here measures speed.
constexpr int patienceMs = 20000;

// Store paths use backslashes and are relative to the server root; most tests watch these two
// folders.
const QString rooms = QStringLiteral("\\Chat\\Rooms");
const QString lists = QStringLiteral("\\Chat\\Lists");

// LocalFolder writes through an in-place LocalFileSystem. Share and MountedShare write to a Samba
// share through a second Backends, and MountedShare also lists that share in the watcher's mount
// table.
enum class Where { LocalFolder, Share, MountedShare };

// Gives each parameter a readable test name; the final return is only reached for a value outside
// the enum.
std::string nameOf(const ::testing::TestParamInfo<Where>& info)
{
    switch (info.param) {
    case Where::LocalFolder:
        return "LocalFolder";
    case Where::Share:
        return "Share";
    case Where::MountedShare:
        return "MountedShare";
    }
    return {};
}

struct Change {
    QString folder;
    QString fileName;
};

// Each recorded changed signal holds the folder as argument 0 and the file name as argument 1.
QList<Change> changesIn(const QSignalSpy& spy)
{
    QList<Change> changes;
    for (const QList<QVariant>& signal : spy)
        changes << Change{signal.at(0).toString(), signal.at(1).toString()};
    return changes;
}

// Waits until `spy` holds a change of `folder` that names `fileName`, or names no file when
// `orUnnamed` (a folder's own notification need not say which file); its index, else -1.
int waitForChange(QSignalSpy& spy, const QString& folder, const QString& fileName, bool orUnnamed = true)
{
    const QDeadlineTimer deadline(patienceMs);
    // seen is kept across rounds so each change is examined once; the spy is re-read whole each
    // round because signals keep being appended while waiting.
    for (qsizetype seen = 0;;) {
        const QList<Change> changes = changesIn(spy);
        for (; seen < changes.size(); ++seen) {
            const Change& change = changes[seen];
            // Names compare without regard to case, so "lobby.txt" matches "Lobby.txt".
            if (change.folder == folder &&
                (change.fileName.compare(fileName, Qt::CaseInsensitive) == 0 || (orUnnamed && change.fileName.isEmpty())))
                return int(seen);
        }
        if (deadline.hasExpired())
            return -1;
        // Each round waits at most 200 ms so the deadline is checked often even when no signal
        // comes; if a signal comes sooner, the next scan simply starts earlier.
        spy.wait(int(std::min<qint64>(200, deadline.remainingTime())));
    }
}

// Runs the event loop in 20 ms steps through QTest::qWait so the watch's queued signals and timers
// are processed; returns false only once patienceMs has passed.
bool waitUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(patienceMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Points the watch at the helper built with the tests; tests that set another path call this to
// restore it.
void useBuiltHelper() { qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH); }

// The same folders watched on a folder of this machine, on a share through the network and on a
// share this machine has mounted; another client writes into them.
class FolderWatchTest : public ::testing::TestWithParam<Where> {
protected:
    void SetUp() override
    {
        useBuiltHelper();
        if (GetParam() == Where::LocalFolder) {
            server = local.path();
            // In place, as on a mounted share: only the file's own notification tells of it.
            other = std::make_unique<store::LocalFileSystem>(local.path(), store::LocalFileSystem::Replacement::InPlace);
        } else {
            // The Samba server is shared between tests; each test gets a fresh folder, and both
            // Backends are configured for it.
            SambaServer& samba = SambaServer::shared();
            samba.configure(backends);
            samba.configure(otherBackends);
            server = samba.serverPath("parlo", samba.freshFolder("parlo"));
            // A mount table made for the test: for MountedShare it lists the share as a cifs mount
            // of its local folder, otherwise it stays empty.
            const QString mounts = local.filePath("mounts");
            QFile file(mounts);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            if (GetParam() == Where::MountedShare)
                file.write("//127.0.0.1/parlo " + samba.shareFolder("parlo").toUtf8() + " cifs rw 0 0\n");
            file.close();
            // The other client gets a table path that is never written, so only the watcher sees
            // the share as mounted.
            backends.setMountSourcesForTests({mounts, local.filePath("no-gvfs")});
            otherBackends.setMountSourcesForTests({mounts + "-none", local.filePath("no-gvfs")});
        }
        // The other client creates the folders and the two rooms before any watch starts.
        for (const QString& folder : {QStringLiteral("\\Chat"), rooms, lists, QStringLiteral("\\Chat\\Users")})
            writer().createFolder(folder);
        writer().replace(rooms + "\\Lobby.txt", "Ann -- hello\r\n");
        writer().replace(rooms + "\\Old.txt", "Ann -- bye\r\n");
    }

    // The other client's file system: the in-place local one when set, otherwise the one
    // otherBackends gives for the server path.
    store::FileSystem& writer() { return other ? *other : otherBackends.forServerPath(server); }

    // Watching may begin after construction, so this waits for it; EXPECT rather than ASSERT lets
    // the watch still be returned when it never starts.
    std::unique_ptr<FolderWatch> watch(const QStringList& folders = {rooms, lists})
    {
        auto watch = std::make_unique<FolderWatch>(backends.reach(server), folders);
        EXPECT_TRUE(waitUntil([&] { return watch->watching(); })) << "the folders are never watched";
        return watch;
    }

    QTemporaryDir local;
    QString server;
    store::Backends backends;       // the watcher's
    store::Backends otherBackends;  // another client's
    std::unique_ptr<store::FileSystem> other;
};

TEST_P(FolderWatchTest, WritesOfAnotherClientAreTold)
{
    const auto watch = this->watch();
    QSignalSpy spy(watch.get(), &FolderWatch::changed);
    const struct {
        const char* what;
        QString folder;
        QString fileName;
        std::function<void(store::FileSystem&)> write;
    } cases[] = {
        {"a new file", rooms, "New.txt", [](store::FileSystem& fs) { fs.replace(rooms + "\\New.txt", "x\r\n"); }},
        {"a file rewritten", rooms, "Lobby.txt",
         [](store::FileSystem& fs) { fs.replace(rooms + "\\Lobby.txt", "Bob -- hi\r\nAnn -- hello\r\n"); }},
        {"a file removed", rooms, "Old.txt", [](store::FileSystem& fs) { fs.deleteFile(rooms + "\\Old.txt"); }},
        {"the second folder", lists, "Lobby.txt", [](store::FileSystem& fs) { fs.replace(lists + "\\Lobby.txt", "Ann\r\n"); }},
    };
    // The spy is cleared before each write so the search only sees this case's changes; a change
    // of the right folder that names no file also counts.
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        spy.clear();
        change.write(writer());
        EXPECT_GE(waitForChange(spy, change.folder, change.fileName), 0);
    }
    // Watching must survive all four writes, the removal included.
    EXPECT_TRUE(watch->watching());
}

TEST_P(FolderWatchTest, WritesElsewhereAreNotTold)
{
    const auto watch = this->watch({rooms});
    QSignalSpy spy(watch.get(), &FolderWatch::changed);
    // Beside the folder, above it and in a folder not asked for; then one change that is told,
    // which arrives after anything the first ones could have caused.
    writer().replace("\\Chat\\Users\\ann.txt", "x\r\n");
    writer().replace("\\Chat\\Top.txt", "x\r\n");
    writer().replace(lists + "\\Lobby.txt", "Ann\r\n");
    writer().replace(rooms + "\\Lobby.txt", "Bob -- hi\r\nAnn -- hello\r\n");

    // With orUnnamed false, the search stops only at a change naming Lobby.txt; the loop then
    // requires every earlier change to be that same one.
    const int told = waitForChange(spy, rooms, "Lobby.txt", false);
    ASSERT_GE(told, 0);
    const QList<Change> changes = changesIn(spy);
    for (int i = 0; i <= told; ++i) {
        EXPECT_EQ(changes[i].folder, rooms);
        EXPECT_EQ(changes[i].fileName, "Lobby.txt");
    }
}

// The global switch watches the Chat folder: posts in the rooms below it are nothing to it.
TEST_P(FolderWatchTest, WritesInTheFoldersBelowAreNotTold)
{
    const QString chat = QStringLiteral("\\Chat");
    const auto watch = this->watch({chat});
    QSignalSpy spy(watch.get(), &FolderWatch::changed);
    writer().replace(rooms + "\\Lobby.txt", "Bob -- hi\r\nAnn -- hello\r\n");
    writer().replace(rooms + "\\New.txt", "x\r\n");
    writer().deleteFile(rooms + "\\Old.txt");
    writer().replace(lists + "\\Lobby.txt", "Ann\r\n");
    writer().replace(chat + "\\Global.txt", "Yes");

    // Every change up to the one naming Global.txt must name it too, so none of the writes in
    // Rooms or Lists were told.
    const int told = waitForChange(spy, chat, "Global.txt", false);
    ASSERT_GE(told, 0);
    const QList<Change> changes = changesIn(spy);
    for (int i = 0; i <= told; ++i)
        EXPECT_EQ(changes[i].fileName, "Global.txt");
}

TEST_P(FolderWatchTest, AFolderIsWatchedOnceItExists)
{
    const QString later = QStringLiteral("\\Chat\\Later");
    // Later does not exist yet, so the watch starts out not watching; it is deliberately not
    // waited on.
    FolderWatch watch(backends.reach(server), {rooms, later});
    QSignalSpy spy(&watch, &FolderWatch::changed);
    EXPECT_FALSE(watch.watching());

    writer().createFolder(later);
    // Creating the missing folder is enough for watching to become true, with no new FolderWatch.
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    writer().replace(later + "\\Lobby.txt", "x\r\n");
    EXPECT_GE(waitForChange(spy, later, "Lobby.txt"), 0);
}

// Each TEST_P above runs three times, once per Where.
INSTANTIATE_TEST_SUITE_P(Places, FolderWatchTest,
                         ::testing::Values(Where::LocalFolder, Where::Share, Where::MountedShare), nameOf);

TEST(FolderWatchLocal, AFolderRemovedIsNoLongerWatchedUntilItIsBack)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Rooms"));
    store::Backends backends;
    FolderWatch watch(backends.reach(root.path()), {rooms});
    // On a local folder watching is already true right after construction, with no wait.
    ASSERT_TRUE(watch.watching());
    QSignalSpy spy(&watch, &FolderWatch::changed);

    ASSERT_TRUE(QDir(root.filePath("Chat/Rooms")).removeRecursively());
    // Removing a watched folder turns watching false, and making it again turns it back to true.
    ASSERT_TRUE(waitUntil([&] { return !watch.watching(); }));
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Rooms"));
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    // Changes made while it was away were not seen: that is told too.
    EXPECT_GE(waitForChange(spy, rooms, QString()), 0);
}

// A store of many rooms: a room needs one watch per folder, not one per file of every room.
TEST(FolderWatchLocal, ManyRoomsCostOneKernelWatchPerFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Rooms"));
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Lists"));
    // 1000 rooms give 2000 files, one per room in each of the two folders.
    for (int room = 0; room < 1000; ++room) {
        for (const char* folder : {"Chat/Rooms/", "Chat/Lists/"}) {
            QFile file(root.filePath(folder + QStringLiteral("Room%1.txt").arg(room)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    store::Backends backends;
    // watchesHeld counts across the process, so the difference from before measures this watch
    // alone: at most one per folder, 2 here, against 2000 if there were one per file.
    const int before = platform::FolderNotification::watchesHeld();
    FolderWatch watch(backends.reach(root.path()), {rooms, lists});
    ASSERT_TRUE(watch.watching());
    EXPECT_LE(platform::FolderNotification::watchesHeld() - before, 2);

    // Still told by name, also of a file made after the watch began.
    QSignalSpy spy(&watch, &FolderWatch::changed);
    store::LocalFileSystem other(root.path(), store::LocalFileSystem::Replacement::InPlace);
    other.replace(rooms + "\\Room7.txt", "x\r\n");
    EXPECT_GE(waitForChange(spy, rooms, "Room7.txt", false), 0);
    // New.txt is made after the watch began, so no watch set up for existing files could report
    // it.
    other.replace(rooms + "\\New.txt", "x\r\n");
    other.replace(rooms + "\\New.txt", "y\r\n");
    EXPECT_GE(waitForChange(spy, rooms, "New.txt", false), 0);
    EXPECT_LE(platform::FolderNotification::watchesHeld() - before, 2);
}

// The system's notification tells only of this machine's own writes to a folder that other machines
// write too (NFS, sshfs, any FUSE file system): such a folder counts as not watched, so its
// readers poll as often as without notification.
struct FileSystemCase {
    const char* name;
    // A file-system type number as linux/magic.h defines them.
    quint64 type;
    // Whether a folder on that type is expected to be watched.
    bool watched;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }

class FolderWatchFileSystemTest : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(FolderWatchFileSystemTest, OnlyAFileSystemWhoseWritesAllPassThisMachineIsWatched)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Rooms"));
    store::Backends backends;
    const quint64 type = GetParam().type;
    QStringList askedAbout;
    // The third mount source answers the type of a path; here it records each path it is asked
    // about and reports the case's type.
    backends.setMountSourcesForTests({root.filePath("no-mounts"), root.filePath("no-gvfs"),
                                      [&](const QString& path) {
                                          askedAbout << path;
                                          return std::optional(type);
                                      }});
    FolderWatch watch(backends.reach(root.path()), {rooms});
    EXPECT_EQ(watch.watching(), GetParam().watched);
    // Only the watched folder itself is asked about, once, not the root or Chat.
    EXPECT_EQ(askedAbout, QStringList{root.filePath("Chat/Rooms")});
}

// Local disk types, tmpfs and overlay are watched; FUSE, network, cluster, 9p and unknown types
// are not.
INSTANTIATE_TEST_SUITE_P(
    Types, FolderWatchFileSystemTest,
    ::testing::Values(FileSystemCase{"ext4", EXT4_SUPER_MAGIC, true}, FileSystemCase{"btrfs", BTRFS_SUPER_MAGIC, true},
                      FileSystemCase{"xfs", 0x58465342, true}, FileSystemCase{"tmpfs", TMPFS_MAGIC, true},
                      FileSystemCase{"overlay", OVERLAYFS_SUPER_MAGIC, true},
                      FileSystemCase{"fuse", FUSE_SUPER_MAGIC, false}, FileSystemCase{"nfs", NFS_SUPER_MAGIC, false},
                      FileSystemCase{"cifs", CIFS_SUPER_MAGIC, false}, FileSystemCase{"smb3", SMB2_SUPER_MAGIC, false},
                      FileSystemCase{"ceph", 0x00c36400, false}, FileSystemCase{"9p", V9FS_MAGIC, false},
                      FileSystemCase{"unknown", 0x12345678, false}),
    [](const ::testing::TestParamInfo<FileSystemCase>& info) { return std::string(info.param.name); });

TEST(FolderWatchFileSystem, AFolderWhoseFileSystemCannotBeToldIsNotWatched)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("Chat/Rooms"));
    store::Backends backends;
    // The type query gives no answer, so the folder counts as not watchable.
    backends.setMountSourcesForTests({root.filePath("no-mounts"), root.filePath("no-gvfs"),
                                      [](const QString&) { return std::optional<quint64>(); }});
    FolderWatch watch(backends.reach(root.path()), {rooms});
    EXPECT_FALSE(watch.watching());
}

// For real: a FUSE mount of a folder (bindfs), as sshfs or any other FUSE file system that other
// machines write to; the same folder, not mounted so, is watched.
TEST(FolderWatchFileSystem, AFuseMountIsNotWatched)
{
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "bindfs and /dev/fuse are needed to mount a FUSE file system";
    QTemporaryDir beneath;
    QTemporaryDir mountPoint;
    ASSERT_TRUE(QDir(beneath.path()).mkpath("Chat/Rooms"));
    // bindfs mounts beneath at mountPoint; an exit status of 0 means the mount succeeded.
    ASSERT_EQ(QProcess::execute(bindfs, {beneath.path(), mountPoint.path()}), 0);
    // Declared after mountPoint, the guard is destroyed first, so the unmount runs even after a
    // failed ASSERT and before the temporary folders are removed.
    const auto unmount = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountPoint.path()});
    });
    // Confirms that the mount really is FUSE before the watch is judged.
    ASSERT_EQ(platform::fileSystemTypeOf(mountPoint.path()), std::optional<quint64>(FUSE_SUPER_MAGIC));

    store::Backends backends;
    FolderWatch watch(backends.reach(mountPoint.path()), {rooms});
    EXPECT_FALSE(watch.watching());
    // The same folder reached without FUSE is watched, so the refusal above rests on the type
    // alone.
    FolderWatch beneathWatch(backends.reach(beneath.path()), {rooms});
    EXPECT_TRUE(beneathWatch.watching());
}

TEST(FolderWatchNowhere, AServerPathThatLeadsNowhereIsNotWatched)
{
    store::Backends backends;
    // A path naming only a machine: nothing is watched and no helper is started.
    FolderWatch watch(backends.reach(QStringLiteral("\\\\fs1")), {rooms});
    EXPECT_FALSE(watch.watching());
    EXPECT_TRUE(watch.helperProcessIds().isEmpty());
}

class FolderWatchHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useBuiltHelper();
        samba.configure(backends);
        samba.configure(otherBackends);
        server = samba.serverPath("parlo", samba.freshFolder("parlo"));
        // The other client creates Rooms so it exists before any watch starts.
        otherBackends.forServerPath(server).createFolder("\\Rooms");
    }
    // Restores the helper path after a test that set it to one that does not exist.
    void TearDown() override { useBuiltHelper(); }

    SambaServer& samba = SambaServer::shared();
    store::Backends backends;
    store::Backends otherBackends;
    QString server;
};

TEST_F(FolderWatchHelperTest, AHelperThatDiesIsNoticedAndStartedAgain)
{
    FolderWatch watch(backends.reach(server), {"\\Rooms"});
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    QSignalSpy spy(&watch, &FolderWatch::changed);
    const QList<qint64> before = watch.helperProcessIds();
    // One watched share folder, one helper process.
    ASSERT_EQ(before.size(), 1);

    // After the kill, watching must turn false and then true again, now with a different process
    // id.
    ASSERT_EQ(::kill(pid_t(before[0]), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !watch.watching(); }));
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    EXPECT_NE(watch.helperProcessIds(), before);
    // What changed while nobody watched may have been missed: a change without a name says so.
    EXPECT_GE(waitForChange(spy, "\\Rooms", QString()), 0);
    otherBackends.forServerPath(server).replace("\\Rooms\\Lobby.txt", "x\r\n");
    EXPECT_GE(waitForChange(spy, "\\Rooms", "Lobby.txt", false), 0);
}

TEST_F(FolderWatchHelperTest, AHelperThatCannotStartIsTriedAgain)
{
    qputenv("PARLO_WATCH_HELPER", "/nonexistent/parlo-watch");
    FolderWatch watch(backends.reach(server), {"\\Rooms"});
    // The 100 ms give the failed start time to happen; watching stays false.
    QTest::qWait(100);
    EXPECT_FALSE(watch.watching());
    // Restoring the path is enough: the watch tries again by itself, without a new FolderWatch.
    useBuiltHelper();
    EXPECT_TRUE(waitUntil([&] { return watch.watching(); }));
}

// A program that dies without a word closes the helper's stdin: the helper must not stay behind.
TEST_F(FolderWatchHelperTest, AHelperEndsWhenItsStdinCloses)
{
    QProcess helper;
    helper.start(PARLO_WATCH_HELPER_PATH, {});
    const store::RootReach reach = backends.reach(server);
    // The request holds the smb URL of Rooms, the reach's SMB options and an empty third field,
    // encoded and written to the helper's stdin.
    helper.write(engine::WatchRequest{store::SmbFileSystem::urlOf(reach.place.machine, reach.place.share,
                                                                   reach.place.folders + QStringList{"Rooms"}),
                                      reach.smbOptions, std::nullopt}
                     .encode());
    ASSERT_TRUE(helper.waitForReadyRead(patienceMs));
    // The helper answers "ready\n" once it has taken the request.
    EXPECT_EQ(helper.readLine(), "ready\n");
    // Closing stdin must make it exit normally with code 0.
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(patienceMs));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
}

// Reads one file of the process under /proc; a file that cannot be read gives an empty array.
QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FolderWatchHelperTest, AShareForItsUsersIsWatchedWithTheStoresLoginGivenOnlyOnStdin)
{
    backends.setCredentialsPrompt([this](const QString&) {
        return std::optional(store::SmbCredentials{samba.user(), {}, samba.password(), false});
    });
    const QString userServer = samba.serverPath("parlo-user", samba.freshFolder("parlo-user", true));
    backends.forServerPath(userServer).createFolder("\\Rooms");  // the store is let in first

    FolderWatch watch(backends.reach(userServer), {"\\Rooms"});
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    const QList<qint64> helpers = watch.helperProcessIds();
    ASSERT_EQ(helpers.size(), 1);
    const QByteArray password = samba.password().toUtf8();
    // The password must appear in neither the command line nor the environment; the environment is
    // checked as non-empty so that test reads real data.
    EXPECT_FALSE(procFile(helpers[0], "cmdline").contains(password));
    const QByteArray environment = procFile(helpers[0], "environ");
    EXPECT_FALSE(environment.isEmpty());
    EXPECT_FALSE(environment.contains(password));

    QSignalSpy spy(&watch, &FolderWatch::changed);
    // The file is written straight to the share as its user, outside both Backends, and the change
    // must still be told.
    ASSERT_TRUE(samba.put("parlo-user", userServer.section('\\', 2) + "\\Rooms\\Lobby.txt", "x\r\n", true));
    EXPECT_GE(waitForChange(spy, "\\Rooms", "Lobby.txt"), 0);
}

TEST_F(FolderWatchHelperTest, AShareThatRefusesTheHelperIsNotWatched)
{
    const QString userServer = samba.serverPath("parlo-user", samba.freshFolder("parlo-user", true));
    // No login known: the helper tries as a guest, is refused and ends.
    FolderWatch watch(backends.reach(userServer), {QString()});
    // The refused helper ends, so its id leaves the list, and watching stays false.
    EXPECT_TRUE(waitUntil([&] { return watch.helperProcessIds().isEmpty(); }));
    EXPECT_FALSE(watch.watching());
}

// On a share too: a folder removed there is watched again once it is back, and the gap is told.
TEST_F(FolderWatchHelperTest, AFolderRemovedOnAShareIsWatchedAgainOnceItIsBack)
{
    otherBackends.forServerPath(server).createFolder("\\Lists");
    FolderWatch watch(backends.reach(server), {"\\Rooms", "\\Lists"});
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    QSignalSpy spy(&watch, &FolderWatch::changed);

    const QString folder = server.section('\\', 2);
    // Lists is removed through smbclient, outside either Backends.
    samba.smbclient("parlo", {"rmdir \"" + folder + "\\Lists\""});
    ASSERT_TRUE(waitUntil([&] { return !watch.watching(); }));
    otherBackends.forServerPath(server).createFolder("\\Lists");
    // Once the other client makes Lists again, watching resumes by itself.
    ASSERT_TRUE(waitUntil([&] { return watch.watching(); }));
    // Changes made while it was away were not seen: that is told too.
    EXPECT_GE(waitForChange(spy, "\\Lists", QString()), 0);
    otherBackends.forServerPath(server).replace("\\Lists\\Lobby.txt", "Ann\r\n");
    EXPECT_GE(waitForChange(spy, "\\Lists", "Lobby.txt", false), 0);
}

} // namespace
