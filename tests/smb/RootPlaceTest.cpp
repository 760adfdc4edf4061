// Where a server path leads: a local folder, a share the system has mounted, or the network.
#include "platform/Mounts.h"
#include "store/Backends.h"
#include "store/LocalFileSystem.h"
#include "store/SmbFileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace store;
using Kind = RootPlace::Kind;

namespace {

struct RootCase {
    const char* serverPath;
    Kind kind;
    const char* folder;  // for a local folder; "@" stands for the test's gvfs folder
    const char* machine;
    const char* share;
    QStringList folders;
};

void PrintTo(const RootCase& rootCase, std::ostream* out)
{
    *out << rootCase.serverPath;
}

class RootPlaceTest : public ::testing::TestWithParam<RootCase> {
protected:
    void SetUp() override
    {
        // What the kernel lists for two cifs mounts and one mount of another kind.
        QFile mounts(dir.filePath("mounts"));
        ASSERT_TRUE(mounts.open(QIODevice::WriteOnly));
        mounts.write("/dev/sda1 / ext4 rw,relatime 0 0\n"
                     "//FS1/Chat /mnt/chat cifs rw,vers=3.1.1,username=ann 0 0\n"
                     "//fs1/chat/Deep/Er /mnt/deeper cifs rw 0 0\n"
                     "//fs2/Team\\040Share /mnt/team\\040share smb3 rw 0 0\n"
                     "//nas/public /mnt/nfs-public nfs4 rw 0 0\n");
        mounts.close();
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/smb-share:server=nas,share=public,user=ann"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/smb-share:server=nas,share=a%2Cb"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("gvfs/sftp:host=nas"));
        sources = {dir.filePath("mounts"), dir.filePath("gvfs")};
    }

    QTemporaryDir dir;
    platform::MountSources sources;
};

TEST_P(RootPlaceTest, ServerPathLeadsToItsPlace)
{
    const RootCase& wanted = GetParam();
    const RootPlace place = Backends::locate(wanted.serverPath, sources);
    EXPECT_EQ(place.kind, wanted.kind);
    QString folder = wanted.folder;
    folder.replace("@", dir.filePath("gvfs"));
    EXPECT_EQ(place.folder, folder);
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
    EXPECT_NE(dynamic_cast<LocalFileSystem*>(&backends.forServerPath("/tmp")), nullptr);
    EXPECT_NE(dynamic_cast<SmbFileSystem*>(&backends.forServerPath("machine\\share")), nullptr);
    FileSystem& nowhere = backends.forServerPath("\\\\machine\\share");
    EXPECT_FALSE(nowhere.folderExists("\\Chat\\"));
    EXPECT_EQ(nowhere.displayPath("\\Chat\\"), "\\\\\\\\machine\\share\\Chat\\");
}

TEST(SmbFileSystem, UrlsEncodeEveryPiece)
{
    EXPECT_EQ(SmbFileSystem::urlOf("fs1", "chat", {"Chat", "Rooms", "Ann's room #1 100%.txt"}),
              "smb://fs1/chat/Chat/Rooms/Ann%27s%20room%20%231%20100%25.txt");
    EXPECT_EQ(SmbFileSystem::urlOf("fs1", "my share", {"a;b@c:d", "é"}), "smb://fs1/my%20share/a%3Bb%40c%3Ad/%C3%A9");
}

} // namespace
