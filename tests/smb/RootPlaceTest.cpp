// Where a server path leads: a local folder, a share the system has mounted, or the network.
#include "platform/Mounts.h"
#include "store/Backends.h"
#include "store/LocalFileSystem.h"
#include "store/SmbFileSystem.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace store;
using Kind = RootPlace::Kind;

namespace {

// One row of the table: the server path as typed, the place it should lead to, and the fields that
// place should carry; machine, share and folders are checked only for a share reached through the
// network.
struct RootCase {
    const char* serverPath;
    Kind kind;
    const char* folder;  // for a local folder; "@" stands for the test's gvfs folder
    const char* machine;
    const char* share;
    QStringList folders;
};

// Names each parameterised case by its server path in test output, in place of a byte dump of the
// struct.
void PrintTo(const RootCase& rootCase, std::ostream* out)
{
    *out << rootCase.serverPath;
}

class RootPlaceTest : public ::testing::TestWithParam<RootCase> {
protected:
    // Builds a fake mounts file and gvfs folder in a temporary directory, so every case is
    // resolved against the same known mounts, not the machine's own.
    void SetUp() override
    {
        // What the kernel lists for two cifs mounts and one mount of another kind.
        QFile mounts(dir.filePath("mounts"));
        ASSERT_TRUE(mounts.open(QIODevice::WriteOnly));
        // Fields follow the kernel's mount table: source, mount point, type, options. "\\040" is
        // that table's escape for a space, which the "fs2\\Team Share" case expects decoded. The
        // nfs4 entry for nas\public is not used; that share is found through gvfs instead.
        mounts.write("/dev/sda1 / ext4 rw,relatime 0 0\n"
                     "//FS1/Chat /mnt/chat cifs rw,vers=3.1.1,username=ann 0 0\n"
                     "//fs1/chat/Deep/Er /mnt/deeper cifs rw 0 0\n"
                     "//fs2/Team\\040Share /mnt/team\\040share smb3 rw 0 0\n"
                     "//nas/public /mnt/nfs-public nfs4 rw 0 0\n");
        mounts.close();
        // A gvfs name with extra keys such as user=ann still matches its server and share. "a%2Cb"
        // is the percent-encoded share "a,b". The sftp folder is no SMB share and must be passed
        // over.
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/smb-share:server=nas,share=public,user=ann"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/smb-share:server=nas,share=a%2Cb"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/sftp:host=nas"));
        sources = {dir.filePath("mounts"), dir.filePath("gvfs")};
    }

    // Removed with its contents when the fixture is destroyed, so each case starts from fresh
    // files.
    QTemporaryDir dir;
    platform::MountSources sources;
};

TEST_P(RootPlaceTest, ServerPathLeadsToItsPlace)
{
    const RootCase& wanted = GetParam();
    const RootPlace place = Backends::locate(wanted.serverPath, sources);
    EXPECT_EQ(place.kind, wanted.kind);
    QString folder = wanted.folder;
    // Expected gvfs folders depend on the temporary path, so the table writes "@" and it is filled
    // in here.
    folder.replace("@", dir.filePath("gvfs"));
    EXPECT_EQ(place.folder, folder);
    // Mounted and local places carry only a folder; the network fields matter only for a share.
    if (wanted.kind == Kind::Share) {
        EXPECT_EQ(place.machine, wanted.machine);
        EXPECT_EQ(place.share, wanted.share);
        EXPECT_EQ(place.folders, wanted.folders);
    }
}

INSTANTIATE_TEST_SUITE_P(
    , RootPlaceTest,
    ::testing::Values(
        RootCase{"/srv/chat", Kind::LocalFolder, "/srv/chat", "", "", {}},
        RootCase{"/srv/My Chat/", Kind::LocalFolder, "/srv/My Chat/", "", "", {}},
        // Mounted shares: names of machine and share ignore letter case; the rest is kept.
        RootCase{"fs1\\chat", Kind::MountedShare, "/mnt/chat", "", "", {}},
        RootCase{"FS1\\CHAT\\Parlo\\Main", Kind::MountedShare, "/mnt/chat/Parlo/Main", "", "", {}},
        // The longest mounted folder wins.
        RootCase{"fs1\\chat\\deep\\er\\x", Kind::MountedShare, "/mnt/deeper/x", "", "", {}},
        RootCase{"fs1\\chat\\deep", Kind::MountedShare, "/mnt/chat/deep", "", "", {}},
        RootCase{"fs2\\Team Share", Kind::MountedShare, "/mnt/team share", "", "", {}},
        RootCase{"NAS\\Public\\parlo", Kind::MountedShare, "@/smb-share:server=nas,share=public,user=ann/parlo", "", "", {}},
        RootCase{"nas\\a,b", Kind::MountedShare, "@/smb-share:server=nas,share=a%2Cb", "", "", {}},
        // Shares nobody mounted go through the network.
        RootCase{"127.0.0.1\\parlo", Kind::Share, "", "127.0.0.1", "parlo", {}},
        RootCase{"fs3\\chat\\Parlo\\Main", Kind::Share, "", "fs3", "chat", {"Parlo", "Main"}},
        RootCase{"fs2\\Team", Kind::Share, "", "fs2", "Team", {}},
        // Empty pieces lead nowhere: no normalisation.
        RootCase{"\\\\fs1\\chat", Kind::Nowhere, "", "", "", {}},
        RootCase{"fs1\\chat\\", Kind::Nowhere, "", "", "", {}},
        RootCase{"fs1\\\\chat", Kind::Nowhere, "", "", "", {}},
        RootCase{"fs1", Kind::Nowhere, "", "", "", {}},
        RootCase{"", Kind::Nowhere, "", "", "", {}}));

TEST(Backends, OpenTheBackendOfEachPlace)
{
    Backends backends;
    // A local folder gets the local backend and an unmounted share the SMB one. The dynamic_cast
    // checks only the concrete type, not behaviour.
    EXPECT_NE(dynamic_cast<LocalFileSystem*>(&backends.forServerPath("/tmp")), nullptr);
    EXPECT_NE(dynamic_cast<SmbFileSystem*>(&backends.forServerPath("machine\\share")), nullptr);
    // A path with empty pieces still gets a backend. It reports nothing there, and its display
    // path is "\\" plus the server path as given, so "\\machine\share" shows four leading
    // backslashes.
    FileSystem& nowhere = backends.forServerPath("\\\\machine\\share");
    EXPECT_FALSE(nowhere.folderExists("\\Chat\\"));
    EXPECT_EQ(nowhere.displayPath("\\Chat\\"), "\\\\\\\\machine\\share\\Chat\\");
}

TEST(SmbFileSystem, UrlsEncodeEveryPiece)
{
    // Each piece is percent-encoded on its own and joined with "/": a space becomes %20, ' %27, #
    // %23 and % %25. "é" becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(SmbFileSystem::urlOf("fs1", "chat", {"Chat", "Rooms", "Ann's room #1 100%.txt"}),
              "smb://fs1/chat/Chat/Rooms/Ann%27s%20room%20%231%20100%25.txt");
    EXPECT_EQ(SmbFileSystem::urlOf("fs1", "my share", {"a;b@c:d", "é"}), "smb://fs1/my%20share/a%3Bb%40c%3Ad/%C3%A9");
}

} // namespace

// A server on a port of its own: "machine:port" in every form a server path is typed in, always
// through the network (a mount does not say which port it reached).
TEST(RootPlacePort, APortAfterTheMachineIsUsedByEveryConnection)
{
    struct Case {
        const char* typed;
        Kind kind;
        quint16 port;
        const char* machine;
    };
    const Case cases[] = {
        {"127.0.0.1:1445\\parlo\\run", Kind::Share, 1445, "127.0.0.1"},
        {"\\\\fs1:445\\chat", Kind::Share, 445, "fs1"},
        {"smb://fs1:65535/chat/run/", Kind::Share, 65535, "fs1"},
        {"fs1\\chat", Kind::Share, 0, "fs1"},
        {"fs1:0\\chat", Kind::Nowhere, 0, ""},
        {"fs1:65536\\chat", Kind::Nowhere, 0, ""},
        {"fs1:http\\chat", Kind::Nowhere, 0, ""},
        {"fs1:\\chat", Kind::Nowhere, 0, ""},
        {":445\\chat", Kind::Nowhere, 0, ""},
    };
    for (const Case& c : cases) {
        // Typed forms go through storedServerPath first. Empty mount sources ensure every valid
        // case is reached through the network.
        const RootPlace place = Backends::locate(storedServerPath(c.typed), {});
        EXPECT_EQ(place.kind, c.kind) << c.typed;
        EXPECT_EQ(place.port, c.port) << c.typed;
        EXPECT_EQ(place.machine, c.machine) << c.typed;
    }

    Backends backends;
    // From the checks that follow: 1000 is the port used when none is typed, and 700 is the
    // timeout. A typed port replaces only the port and keeps the timeout.
    backends.setSmbOptionsForTests({1000, 700});
    const RootReach own = backends.reach("fs1:1445\\chat");
    EXPECT_EQ(own.smbOptions.port, 1445);
    EXPECT_EQ(own.smbOptions.timeoutMs, 700);
    EXPECT_EQ(backends.reach("fs1\\chat").smbOptions.port, 1000);
    // An out-of-range port gives the nowhere backend, which reports no folder and throws
    // StoreError on a read.
    FileSystem& wrongPort = backends.forServerPath("fs1:99999\\chat");
    EXPECT_FALSE(wrongPort.folderExists("\\Chat\\"));
    EXPECT_THROW(wrongPort.readAll("\\Chat\\Rooms.txt"), StoreError);
}
