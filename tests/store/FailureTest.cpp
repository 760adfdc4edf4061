// A share that fails in the middle of a join, a leave or a room creation, and a share or disk that
// is full: every stored file is afterwards as it was before, or as it was meant to become, never
// less, and the user is told which.
#include "QtPrinters.h"
#include "SambaFixture.h"
#include "StoreEnvironment.h"

#include "store/HelperFiles.h"
#include "store/LocalFileSystem.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace store;

namespace {

// A folder whose operations all fail from the `failAt`-th on, as when the share goes away.
class FailingFileSystem : public FileSystem {
public:
    FailingFileSystem(const QString& root, int failAt) : inner_(root), failAt_(failAt) {}

    int operations = 0;

    QString displayPath(const QString& path) const override { return inner_.displayPath(path); }
    bool fileExists(const QString& path) override { return step(path), inner_.fileExists(path); }
    bool folderExists(const QString& path) override { return step(path), inner_.folderExists(path); }
    void createFolder(const QString& path) override { step(path), inner_.createFolder(path); }
    FileStamp stamp(const QString& path) override { return step(path), inner_.stamp(path); }
    QByteArray readAll(const QString& path) override { return step(path), inner_.readAll(path); }
    void replace(const QString& path, const QByteArray& bytes) override { step(path), inner_.replace(path, bytes); }
    bool createExclusive(const QString& path, const QByteArray& bytes) override
    {
        return step(path), inner_.createExclusive(path, bytes);
    }
    FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                      const std::optional<FileStamp>& expected) override
    {
        return step(path), inner_.writeAt(path, offset, bytes, expected);
    }
    FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected) override
    {
        return step(path), inner_.resize(path, size, expected);
    }
    bool replacesAtomically() const override { return inner_.replacesAtomically(); }
    void setWatch(Watch watch) override { inner_.setWatch(std::move(watch)); }
    void deleteFile(const QString& path) override { step(path), inner_.deleteFile(path); }
    QStringList listFiles(const QString& folder) override { return step(folder), inner_.listFiles(folder); }

private:
    void step(const QString& path)
    {
        if (++operations >= failAt_)
            throw StoreError::failed("reach", displayPath(path), "the share went away");
    }

    LocalFileSystem inner_;
    int failAt_;
};

using Files = QMap<QString, QByteArray>;

Files filesIn(const QString& root)
{
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isHelperFile(it.fileName()))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[path.mid(root.size() + 1)] = file.readAll();
    }
    return files;
}

void writeFiles(const QString& root, const Files& files)
{
    for (const char* folder : {"Chat/Users", "Chat/Rooms/PW", "Chat/Lists"})
        QDir(root).mkpath(folder);
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile file(root + "/" + it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
}

using Steps = std::function<void(Store&, const QString& server, const QString& scratch)>;

// Runs `steps` once without failure, then once for every operation they make, failing from it on.
void expectEveryFileBeforeOrAfter(const Files& initial, const Steps& steps)
{
    Files after;
    int operationsNeeded = 0;
    {
        QTemporaryDir root, scratch;
        writeFiles(root.path(), initial);
        FailingFileSystem* fs = nullptr;
        Backends backends([&](const QString& path) {
            auto made = std::make_unique<FailingFileSystem>(path, INT_MAX);
            fs = made.get();
            return made;
        });
        Store store(backends);
        steps(store, root.path(), scratch.path());
        after = filesIn(root.path());
        operationsNeeded = fs->operations;
    }
    ASSERT_NE(after, initial);

    for (int failAt = 1; failAt <= operationsNeeded; ++failAt) {
        QTemporaryDir root, scratch;
        writeFiles(root.path(), initial);
        Backends backends([&](const QString& path) { return std::make_unique<FailingFileSystem>(path, failAt); });
        Store store(backends);
        store.setTiming({.readAttempts = 1, .readRetryMs = 0, .lock = {}});
        try {
            steps(store, root.path(), scratch.path());
        } catch (const StoreError&) {
        }
        const Files now = filesIn(root.path());
        QSet<QString> names;
        for (const Files* files : std::initializer_list<const Files*>{&initial, &after, &now})
            for (const QString& name : files->keys())
                names.insert(name);
        for (const QString& name : names) {
            const bool asBefore = now.value(name) == initial.value(name) && now.contains(name) == initial.contains(name);
            const bool asAfter = now.value(name) == after.value(name) && now.contains(name) == after.contains(name);
            EXPECT_TRUE(asBefore || asAfter) << "failing at operation " << failAt << ", " << name.toStdString()
                                             << " holds \"" << now.value(name).toStdString() << "\"";
        }
    }
}

const Files aRoomWithAnn = {
    {"Chat/Rooms/Lobby.txt", " -- Ann has joined this room. --\r\n -- Chatroom created by Ann --"},
    {"Chat/Lists/Lobby.txt", "Ann (ann)\r\nEnd of List"},
    {"Chat/Rooms.txt", "Lobby\r\nEnd of List"},
};

TEST(Failures, AJoinLeavesEveryFileWhole)
{
    expectEveryFileBeforeOrAfter(aRoomWithAnn, [](Store& store, const QString& server, const QString&) {
        rooms::addMember(store, server, "Lobby", rooms::memberEntry("Bob", "bob"));
        rooms::addTranscriptLine(store, server, "Lobby", rooms::joinedLine("Bob"));
    });
}

TEST(Failures, ALeaveLeavesEveryFileWhole)
{
    expectEveryFileBeforeOrAfter(aRoomWithAnn, [](Store& store, const QString& server, const QString& scratch) {
        rooms::addTranscriptLine(store, server, "Lobby", rooms::leftLine("Ann"));
        rooms::removeMember(store, server, "Lobby", rooms::memberEntry("Ann", "ann"), scratch);
    });
}

TEST(Failures, ARoomCreationLeavesEveryFileWhole)
{
    expectEveryFileBeforeOrAfter(aRoomWithAnn, [](Store& store, const QString& server, const QString&) {
        rooms::addToRoomList(store, server, "Cellar");
        rooms::createRoom(store, server, "Cellar", "Bob", "abc");
        rooms::ensureMemberList(store, server, "Cellar");
    });
}

} // namespace

namespace {

// A share with `room` bytes left on it: a write that needs more puts what fits and fails, as on a
// full disk; a file that cannot be created whole is not created (every backend removes it).
class FullFileSystem : public FileSystem {
public:
    FullFileSystem(FileSystem& inner, qint64 room) : inner_(inner), room_(room) {}

    qint64 used = 0;

    QString displayPath(const QString& path) const override { return inner_.displayPath(path); }
    bool fileExists(const QString& path) override { return inner_.fileExists(path); }
    bool folderExists(const QString& path) override { return inner_.folderExists(path); }
    void createFolder(const QString& path) override { inner_.createFolder(path); }
    FileStamp stamp(const QString& path) override { return inner_.stamp(path); }
    QByteArray readAll(const QString& path) override { return inner_.readAll(path); }
    bool replacesAtomically() const override { return inner_.replacesAtomically(); }
    void setWatch(Watch watch) override { inner_.setWatch(std::move(watch)); }
    void deleteFile(const QString& path) override { inner_.deleteFile(path); }
    QStringList listFiles(const QString& folder) override { return inner_.listFiles(folder); }
    FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected) override
    {
        return inner_.resize(path, size, expected);
    }

    void replace(const QString& path, const QByteArray& bytes) override
    {
        take(path, bytes.size());
        inner_.replace(path, bytes);
    }
    bool createExclusive(const QString& path, const QByteArray& bytes) override
    {
        if (inner_.fileExists(path))
            return false;
        take(path, bytes.size());
        return inner_.createExclusive(path, bytes);
    }
    FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                      const std::optional<FileStamp>& expected) override
    {
        const qint64 growth = std::max<qint64>(0, offset + bytes.size() - inner_.stamp(path).size);
        if (growth > room_ - used) {
            const qint64 fits = bytes.size() - (growth - (room_ - used));
            if (fits > 0)
                inner_.writeAt(path, offset, bytes.left(fits), expected);
            used = room_;
            full(path);
        }
        used += growth;
        return inner_.writeAt(path, offset, bytes, expected);
    }

private:
    void take(const QString& path, qint64 bytes)
    {
        if (bytes > room_ - used)
            full(path);
        used += bytes;
    }
    [[noreturn]] void full(const QString& path)
    {
        throw StoreError::failed("write", displayPath(path), "No space left on device");
    }

    FileSystem& inner_;
    qint64 room_;
};

class FullShareTest : public StoreTest {};

// The share full at every point of a post: the poster is told the truth, a post reported failed
// left the transcript as it was, and the next post finds it whole.
TEST_P(FullShareTest, APostIsSavedOrNotAndThePosterToldWhich)
{
    const QByteArray before = "Ann -- two\r\nAnn -- one\r\n -- Chatroom created by Ann --";
    const QString line = rooms::messageLine("Bob", "full");
    FileSystem& inner = env->backends().forServerPath(server());
    auto postWithRoom = [&](qint64 room, qint64* used) -> std::optional<StoreError> {
        FullFileSystem* full = nullptr;
        Backends backends([&](const QString&) {
            auto made = std::make_unique<FullFileSystem>(inner, room);
            full = made.get();
            return made;
        });
        Store shared(backends);
        std::optional<StoreError> failure;
        try {
            rooms::addTranscriptLine(shared, server(), "Lobby", line);
        } catch (const StoreError& error) {
            failure = error;
        }
        if (used)
            *used = full->used;
        return failure;
    };
    env->rawWrite("Chat/Rooms/Lobby.txt", before);
    qint64 needed = 0;
    ASSERT_FALSE(postWithRoom(1 << 20, &needed));

    if (GetParam().name == "SambaComparingCase")
        GTEST_SKIP() << "the same server as Samba; letter case plays no part here";
    // Every byte on a folder; on the share, whose every write goes through smbclient, every 17th.
    // Every byte on a folder; every 7th on the share, where each step takes longer. Between steps
    // the files are set and looked at through the backend itself, whose plain operations the
    // file system tests check.
    const qint64 step = GetParam().name == "Samba" ? 7 : 1;
    const QString lobby = "\\Chat\\Rooms\\Lobby.txt", rooms = "\\Chat\\Rooms";
    for (qint64 room = 0; room < needed; room += step) {
        inner.replace(lobby, before);
        const std::optional<StoreError> failure = postWithRoom(room, nullptr);
        ASSERT_TRUE(failure) << "saved with " << room << " bytes of " << needed;
        if (!failure->isUndecided()) {
            // Failed, and said so: nothing of it is there, not even a helper file.
            EXPECT_EQ(inner.readAll(lobby), before) << "room " << room;
            EXPECT_EQ(inner.listFiles(rooms), QStringList{"Lobby.txt"}) << "room " << room;
        }
        const QString next = rooms::messageLine("Cy", QString::number(room));
        rooms::addTranscriptLine(*store, server(), "Lobby", next);
        const QByteArray now = inner.readAll(lobby);
        const QByteArray without = next.toUtf8() + "\r\n" + before;
        if (failure->isUndecided())
            EXPECT_TRUE(now == without || now == next.toUtf8() + "\r\n" + line.toUtf8() + "\r\n" + before) << "room " << room;
        else
            EXPECT_EQ(now, without) << "room " << room;
        EXPECT_EQ(inner.listFiles(rooms), QStringList{"Lobby.txt"}) << "room " << room;
    }
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Lobby.txt"});
}

PARLO_STORE_SUITE(FullShareTest);

// A disk that is really full: a small tmpfs, which only root can mount (elsewhere this is skipped),
// on a temporary folder of its own or over the empty folder `at`.
class SmallDisk {
public:
    explicit SmallDisk(const QString& at = {}) : path_(at.isEmpty() ? dir_.path() : at)
    {
        mounted_ = geteuid() == 0 &&
                   QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0777", "tmpfs", path_}) == 0;
    }
    ~SmallDisk()
    {
        // A server may still hold a folder on it open for a moment; then it goes once let go.
        if (mounted_ && QProcess::execute("umount", {path_}) != 0)
            QProcess::execute("umount", {"-l", path_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString path() const { return path_; }

    // Fills the disk up to `freePages` pages of 4 KB.
    void fill(int freePages)
    {
        QFile filler(path() + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        const QByteArray page(4096, 'x');
        while (filler.write(page) == page.size()) {
        }
        filler.close();
        filler.resize(std::max<qint64>(0, filler.size() / 4096 * 4096 - 4096 * freePages));
    }
    void empty() { QFile::remove(path() + "/filler"); }

private:
    QTemporaryDir dir_;
    QString path_;
    bool mounted_ = false;
};

class FullDiskTest : public ::testing::TestWithParam<LocalFileSystem::Replacement> {};

TEST_P(FullDiskTest, APostIsSavedOrNotAndThePosterToldWhyInTheSystemsWords)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
    QDir(disk.path()).mkpath("Chat/Rooms");
    const QString transcript = disk.path() + "/Chat/Rooms/Lobby.txt";
    // One full page: the post needs a page more.
    QByteArray before = rooms::createdLine("Ann").toUtf8();
    while (before.size() < 4096)
        before.prepend("Ann -- hi\r\n");
    before = before.right(4096);
    const QString line = rooms::messageLine("Bob", "full");
    Backends backends([&](const QString& root) { return std::make_unique<LocalFileSystem>(root, GetParam()); });
    Store shared(backends);
    shared.setTiming({.readAttempts = 3, .readRetryMs = 1, .lock = {300, 2000, 5, 60}});
    auto content = [&] {
        QFile file(transcript);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };

    bool savedOnce = false;
    for (int freePages = 0; freePages <= 4 && !savedOnce; ++freePages) {
        {
            QFile file(transcript);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(before), before.size());
        }
        disk.fill(freePages);
        std::optional<StoreError> failure;
        try {
            rooms::addTranscriptLine(shared, disk.path(), "Lobby", line);
        } catch (const StoreError& error) {
            failure = error;
        }
        savedOnce = !failure;
        if (failure) {
            ASSERT_FALSE(failure->isUndecided()) << failure->message().toStdString();
            EXPECT_TRUE(failure->message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
                << failure->message().toStdString();
            EXPECT_FALSE(failure->message().contains("Unknown error")) << failure->message().toStdString();
            // Nothing of it is there: not the line, not a lock, not a helper file.
            EXPECT_EQ(content(), before) << freePages;
            EXPECT_EQ(QDir(disk.path() + "/Chat/Rooms").entryList(QDir::Files | QDir::Hidden), QStringList{"Lobby.txt"})
                << freePages;
        } else {
            EXPECT_EQ(content(), line.toUtf8() + "\r\n" + before);
        }
        disk.empty();
    }
    EXPECT_TRUE(savedOnce) << "never saved, even with four pages free";
}

INSTANTIATE_TEST_SUITE_P(, FullDiskTest,
                         ::testing::Values(LocalFileSystem::Replacement::Rename, LocalFileSystem::Replacement::InPlace),
                         [](const ::testing::TestParamInfo<LocalFileSystem::Replacement>& info) {
                             return info.param == LocalFileSystem::Replacement::Rename ? "Local" : "MountedShare";
                         });

// The real server with a small tmpfs behind a folder of its share: the "disk full" comes from the
// server, after some writes of a post went through and before others. Lines of growing size are
// posted until they no longer fit, then one with the disk full to the last page, then one after
// space was freed.
TEST(FullSambaShare, APostIsSavedOrNotAndThePosterToldWhyInTheServersWords)
{
    SambaServer& samba = SambaServer::shared();
    const QString folder = samba.freshFolder("parlo");
    SmallDisk disk(samba.shareFolder("parlo") + "/" + folder);
    if (!disk.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here";
    const QString server = samba.serverPath("parlo", folder);
    const QString roomsOnDisk = disk.path() + "/Chat/Rooms";
    // Looked at on the server's own disk, not through the share.
    auto content = [&] {
        QFile file(roomsOnDisk + "/Lobby.txt");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };

    Backends backends;
    samba.configure(backends);
    FileSystem& share = backends.forServerPath(server);
    share.createFolder("\\Chat");
    share.createFolder("\\Chat\\Rooms");
    QByteArray before = rooms::createdLine("Ann").toUtf8();
    for (int n = 0; before.size() < 3000; ++n)
        before.prepend("Ann -- hi " + QByteArray::number(n) + "\r\n");
    share.replace("\\Chat\\Rooms\\Lobby.txt", before);
    Store shared(backends);
    shared.setTiming({.readAttempts = 3, .readRetryMs = 1, .lock = {300, 2000, 5, 60}});

    QStringList outcomes;
    int failedFull = 0, saved = 0;
    auto post = [&](const QString& line) {
        const QByteArray old = content();
        std::optional<StoreError> failure;
        try {
            rooms::addTranscriptLine(shared, server, "Lobby", line);
        } catch (const StoreError& error) {
            failure = error;
        }
        const QString what = QString::number(line.size()) + " characters: ";
        if (failure) {
            outcomes << what + "failed: " + failure->message();
            EXPECT_FALSE(failure->isUndecided()) << failure->message().toStdString();
            EXPECT_TRUE(failure->message().contains("the share is full")) << failure->message().toStdString();
            EXPECT_FALSE(failure->message().contains("Unknown error")) << failure->message().toStdString();
            EXPECT_EQ(content(), old) << "failed, yet the transcript changed";
            failedFull += failure->message().contains("the share is full");
        } else {
            outcomes << what + "saved";
            EXPECT_EQ(content(), line.toUtf8() + "\r\n" + old);
            ++saved;
        }
        // Neither its lock nor its pending copy left behind.
        EXPECT_EQ(QDir(roomsOnDisk).entryList(QDir::Files | QDir::Hidden), QStringList{"Lobby.txt"}) << outcomes.last().toStdString();
    };

    disk.fill(3);
    for (int size : {40, 600, 1200, 2500, 5000, 10000})
        post(rooms::messageLine("Bob", QString(size, 'b')));
    disk.fill(0);
    post(rooms::messageLine("Bob", "not even the lock fits"));
    const int savedWhileFull = saved;
    disk.empty();
    post(rooms::messageLine("Cy", "room again"));

    ::testing::Test::RecordProperty("outcomes", outcomes.join(" | ").toStdString());
    EXPECT_EQ(saved, savedWhileFull + 1) << outcomes.join("\n").toStdString();
    EXPECT_GE(failedFull, 2) << outcomes.join("\n").toStdString();
}

} // namespace
