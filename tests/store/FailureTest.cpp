// A share that fails in the middle of a join, a leave or a room creation: every stored file is
// afterwards as it was before, or as it was meant to become, never less.
#include "store/HelperFiles.h"
#include "store/LocalFileSystem.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) override
    {
        step(path), inner_.writeAt(path, offset, bytes);
    }
    void resize(const QString& path, qint64 size) override { step(path), inner_.resize(path, size); }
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
        store.setTiming({1, 0, {}});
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
        rooms::createTranscript(store, server, "Cellar", "Bob");
        store.write(paths::roomPassword(server, "Cellar"), rooms::createdPasswordBytes("abc", store.codePage()));
        rooms::ensureMemberList(store, server, "Cellar");
    });
}

} // namespace
