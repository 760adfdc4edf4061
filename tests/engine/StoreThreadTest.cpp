// The store's work on a thread of its own: calls that wait without blocking the event loop, posted
// work whose results come back in order and only through the gate, and a room whose polls and
// leaving run there.
#include "engine/Room.h"

#include "FolderStore.h"
#include "QtPrinters.h"
#include "store/Backends.h"
#include "store/LocalFileSystem.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/StoreThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// A local folder that can be held (every look waits until released, as on a share that does not
// answer) or lost (every look fails as on a share that cannot be reached), and counts its looks.
class HeldFileSystem : public store::LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    store::FileStamp stamp(const QString& path) override
    {
        ++stamps;
        enter(path);
        return LocalFileSystem::stamp(path);
    }
    bool folderExists(const QString& path) override
    {
        ++folderLooks;
        enter(path);
        return LocalFileSystem::folderExists(path);
    }
    QByteArray readAll(const QString& path) override
    {
        ++reads;
        enter(path);
        return LocalFileSystem::readAll(path);
    }

    void hold() { held_ = true; }
    void release()
    {
        held_ = false;
        gate_.release(1000);
    }

    std::atomic<bool> lost{false};
    std::atomic<int> stamps{0};
    std::atomic<int> folderLooks{0};
    std::atomic<int> reads{0};
    std::atomic<bool> onWorkerOnly{true};
    QThread* worker = nullptr;

private:
    void enter(const QString& path)
    {
        if (worker && QThread::currentThread() != worker)
            onWorkerOnly = false;
        if (held_)
            gate_.acquire();
        if (lost)
            throw store::StoreError::unreachable(QStringLiteral("look at"), displayPath(path),
                                                 QStringLiteral("the share cannot be reached"));
    }

    std::atomic<bool> held_{false};
    QSemaphore gate_;
};

class StoreThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(folder_store::makeLobby(other, server()));
        store.setThread(&thread);
        store.post([this] { workerThread = QThread::currentThread(); }, &context, [] {});
        ASSERT_TRUE(thread.finish(5000));
        room.setSeat({server(), "Lobby", "Bob", "bsmith"});
    }

    void TearDown() override
    {
        if (held)
            held->release();
    }

    QString server() const { return dir.path(); }
    QByteArray transcript() { return other.read(store::paths::roomTranscript(server(), "Lobby")); }
    QByteArray members() { return other.read(store::paths::memberList(server(), "Lobby")); }
    // Posted work done and its results delivered.
    void settle()
    {
        ASSERT_TRUE(thread.finish(5000));
        QTest::qWait(50);
    }

    QTemporaryDir dir;
    HeldFileSystem* held = nullptr;
    QThread* workerThread = nullptr;
    store::Backends backends{[this](const QString& root) {
        auto fs = std::make_unique<HeldFileSystem>(root);
        held = fs.get();
        held->worker = workerThread;
        return fs;
    }};
    store::Backends otherBackends;
    store::Store other{otherBackends};
    QObject context;
    store::StoreThread thread;
    store::Store store{backends};
    engine::Room room{store};
};

TEST_F(StoreThreadTest, ACallRunsOnTheWorkerKeepsTheLoopRunningAndBringsBackResultsAndErrors)
{
    EXPECT_TRUE(store.fileExists(store::paths::roomTranscript(server(), "Lobby")));
    ASSERT_NE(held, nullptr);

    int ticks = 0;
    QTimer meter;
    QObject::connect(&meter, &QTimer::timeout, [&] { ++ticks; });
    meter.start(10);
    held->hold();
    QTimer::singleShot(300, [this] { held->release(); });
    EXPECT_EQ(store.read(store::paths::roomTranscript(server(), "Lobby")), transcript());
    EXPECT_GT(ticks, 5);  // the caller's timers ran while it waited

    try {
        store.read(store::paths::roomTranscript(server(), "Nowhere"));
        ADD_FAILURE() << "no error";
    } catch (const store::StoreError& error) {
        EXPECT_TRUE(error.message().contains("does not exist")) << error.message().toStdString();
    }
    EXPECT_TRUE(held->onWorkerOnly);
}

// Once the program ends, the application is told to quit and no event loop runs any more: a call
// made then (a step that was already under way) still waits for its job, and returns.
TEST_F(StoreThreadTest, ACallMadeWhileTheApplicationQuitsWaitsForItsJobAndReturns)
{
    bool jobDone = false;
    bool returned = false;
    QTimer::singleShot(0, [&] {
        QCoreApplication::exit(0);
        thread.call([&] {
            QThread::msleep(200);
            jobDone = true;
        });
        returned = true;
    });
    // A wait that never ends holds up this test's own loop too: a watchdog says so instead.
    std::atomic<bool> over{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!over) {
            std::fputs("A call made while the application quits never returned\n", stderr);
            std::_Exit(1);
        }
    });
    QCoreApplication::exec();
    over = true;
    watchdog.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(jobDone);
}

TEST_F(StoreThreadTest, PostedResultsComeInOrderOnlyThroughTheGateAndNotForAContextGone)
{
    QStringList seen;
    bool busy = true;
    thread.setGate([&](const std::function<void()>& done) {
        if (busy)
            return false;
        done();
        return true;
    });
    auto gone = std::make_unique<QObject>();
    for (const QString name : {"one", "two", "three"}) {
        QObject* owner = name == "two" ? gone.get() : &context;
        store.post([] {}, owner, [&seen, name] { seen.append(name); });
    }
    gone.reset();
    ASSERT_TRUE(thread.finish(5000));
    QTest::qWait(100);
    EXPECT_TRUE(seen.isEmpty());  // held back while the owner is busy

    busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 2000));
    EXPECT_EQ(seen, QStringList({"one", "three"}));
}

TEST_F(StoreThreadTest, APollReturnsAtOnceAndOneAtATimeIsUnderWayWithOneMoreIfAskedMeanwhile)
{
    QSignalSpy changed(&room, &engine::Room::transcriptChanged);
    store.fileExists(store::paths::roomTranscript(server(), "Lobby"));
    held->hold();
    QElapsedTimer took;
    took.start();
    for (int tick = 0; tick < 3; ++tick)
        room.pollTranscript();
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(changed.count(), 0);

    held->release();
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toByteArray(), transcript());
    // The two ticks while it was under way made one more look after it (two looks at the stamp
    // around the read, which was due without a look first; one for the look that found it
    // unchanged), and read nothing more.
    EXPECT_EQ(held->stamps.load(), 3);
    EXPECT_EQ(held->reads.load(), 1);
    EXPECT_TRUE(held->onWorkerOnly);
}

TEST_F(StoreThreadTest, ALostShareIsToldOnceAndOnlyLookedForUntilItAnswers)
{
    QSignalSpy failed(&room, &engine::Room::failed);
    QSignalSpy back(&room, &engine::Room::shareBack);
    QSignalSpy changed(&room, &engine::Room::transcriptChanged);
    room.enter();
    room.pollTranscript();
    settle();
    held->lost = true;
    room.pollTranscript();
    room.pollMembers();
    settle();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toBool());
    EXPECT_TRUE(room.shareLost());

    // Lost: the polls only look for the share, one look at a time.
    held->stamps = 0;
    held->folderLooks = 0;
    held->hold();
    for (int tick = 0; tick < 4; ++tick) {
        room.pollTranscript();
        room.pollMembers();
    }
    held->release();
    settle();
    EXPECT_EQ(held->stamps.load(), 0);
    EXPECT_EQ(held->folderLooks.load(), 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(back.count(), 0);

    // Found back: told, and the next poll reads what came meanwhile.
    held->lost = false;
    room.pollTranscript();
    settle();
    EXPECT_EQ(back.count(), 1);
    EXPECT_FALSE(room.shareLost());
    store::rooms::addTranscriptLine(other, server(), "Lobby", store::rooms::messageLine("Ann", "back"));
    room.pollTranscript();
    settle();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toByteArray(), transcript());
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(StoreThreadTest, LeavingReturnsAtOnceAndTellsItsFailuresLater)
{
    room.join();
    const QDir scratch(dir.path() + "/scratch");
    ASSERT_TRUE(QDir().mkpath(scratch.path()));
    held->hold();
    std::optional<QStringList> told;
    room.leave(scratch.path(), [&](const QStringList& failures) { told = failures; });
    // A poll of the room left, queued behind the steps, is of no use when it comes back.
    QSignalSpy changed(&room, &engine::Room::transcriptChanged);
    room.pollTranscript();
    room.setSeat({server(), "Hall", "Bob", "bsmith"});
    EXPECT_FALSE(told);
    held->release();
    settle();
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, QStringList());
    EXPECT_TRUE(transcript().startsWith(" -- Bob has left this room. --\r\n"));
    EXPECT_FALSE(members().contains("Bob")) << members().toStdString();
    EXPECT_EQ(changed.count(), 0);

    // Each step is tried and each failure told, in order.
    held->lost = true;
    told.reset();
    room.setSeat({server(), "Lobby", "Bob", "bsmith"});
    room.leave(scratch.path(), [&](const QStringList& failures) { told = failures; });
    settle();
    ASSERT_TRUE(told);
    ASSERT_EQ(told->size(), 2);
    EXPECT_TRUE(told->at(0).contains("Lobby.txt")) << told->at(0).toStdString();
}

} // namespace
