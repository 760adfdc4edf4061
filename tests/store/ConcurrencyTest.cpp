// Clients of this program writing one file at once, and readers meeting files while they change.
#include "QtPrinters.h"
#include "StoreEnvironment.h"

#include "store/FileLock.h"
#include "store/InPlaceWrite.h"
#include "store/LocalFileSystem.h"
#include "store/RoomFiles.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace store;

namespace {

// What one worker process said of each of its posts.
struct Outcomes {
    QSet<int> ok, failed, unknown;
};

Outcomes outcomesOf(QProcess& worker)
{
    Outcomes outcomes;
    for (const QByteArray& line : worker.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2)
            continue;
        QSet<int>* kind = words[0] == "ok" ? &outcomes.ok : words[0] == "failed" ? &outcomes.failed
                                                        : words[0] == "unknown" ? &outcomes.unknown : nullptr;
        if (kind)
            kind->insert(words[1].toInt());
    }
    return outcomes;
}

// Every worker was told the truth: a post reported saved is in the transcript once, one reported
// failed is not in it, one whose outcome was unknown is in it at most once. Returns the lines lost.
int expectTold(const QList<QByteArray>& lines, const QHash<QString, Outcomes>& told)
{
    QHash<QByteArray, int> seen;
    for (const QByteArray& line : lines)
        ++seen[line];
    int lost = 0;
    for (auto it = told.begin(); it != told.end(); ++it) {
        auto count = [&](int n) { return seen.value(rooms::messageLine(it.key(), QString::number(n)).toUtf8()); };
        for (int n : it->ok) {
            EXPECT_EQ(count(n), 1) << it.key().toStdString() << " " << n << " reported saved";
            lost += count(n) == 0;
        }
        for (int n : it->failed)
            EXPECT_EQ(count(n), 0) << it.key().toStdString() << " " << n << " reported failed";
        for (int n : it->unknown)
            EXPECT_LE(count(n), 1) << it.key().toStdString() << " " << n << " reported unknown";
    }
    for (auto it = seen.begin(); it != seen.end(); ++it)
        EXPECT_EQ(it.value(), 1) << "twice: " << it.key().toStdString();
    return lost;
}

class ConcurrencyTest : public StoreTest {
protected:
    // `stopAt`: where the worker stops itself (see PrependWorker.cpp).
    void startWorker(QProcess& worker, const QString& nickname, int count, int staleMs = 0, const QString& stopAt = {},
                     const QString& room = "Race")
    {
        QStringList args{server(), room, nickname, QString::number(count)};
        if (staleMs)
            args << QString::number(staleMs);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!stopAt.isEmpty())
            environment.insert("PARLO_TEST_STOP_AT", stopAt);
        // The worker writes a folder as this test's store does.
        if (GetParam().name == "MountedShare")
            environment.insert("PARLO_TEST_IN_PLACE", "1");
        worker.setProcessEnvironment(environment);
        worker.start(PARLO_PREPEND_WORKER, args);
        ASSERT_TRUE(worker.waitForStarted());
    }

    bool isSamba() const { return GetParam().name.rfind("Samba", 0) == 0; }
};

TEST_P(ConcurrencyTest, TwoProcessesPuttingLinesInFrontLoseNone)
{
    constexpr int perWriter = 200;
    ASSERT_TRUE(rooms::createRoom(*store, server(), "Race", "Ann", {}));
    QProcess first, second;
    startWorker(first, "A", perWriter);
    startWorker(second, "B", perWriter);
    for (QProcess* process : {&first, &second}) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
        const QByteArray said = process->readAllStandardOutput();
        EXPECT_EQ(said.count("ok "), perWriter) << said.toStdString();
    }

    const QList<QByteArray> lines = text::lines(env->rawRead("Chat/Rooms/Race.txt"));
    ASSERT_EQ(lines.size(), 2 * perWriter + 1);
    EXPECT_EQ(lines.last(), " -- Chatroom created by Ann --");
    // Each writer's lines are all there, whole, and newest first.
    QHash<QByteArray, int> next{{"A", perWriter - 1}, {"B", perWriter - 1}};
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        ASSERT_EQ(parts.size(), 3) << lines[i].toStdString();
        ASSERT_EQ(parts[1], "--");
        ASSERT_TRUE(next.contains(parts[0])) << lines[i].toStdString();
        EXPECT_EQ(parts[2].toInt(), next[parts[0]]--) << lines[i].toStdString();
    }
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});  // no lock left behind
}

// A client paused while it holds the lock (a suspended machine, a debugger, a stalled link) for
// longer than the stale time, while ten others post: they go on without it, and when it wakes up
// it must not write back the copy it read before.
TEST_P(ConcurrencyTest, AHolderStoppedPastTheStaleTimeLosesNoLine)
{
    constexpr int writers = 10, perWriter = 10, staleMs = 1500;
    ASSERT_TRUE(rooms::createRoom(*store, server(), "Race", "Ann", {}));
    QProcess holder;
    startWorker(holder, "H", 100000, staleMs);
    FileSystem& fs = env->backends().forServerPath(server());
    const QByteArray holderPid = " " + QByteArray::number(holder.processId()) + " ";
    auto holderHasTheLock = [&] {
        try {
            return fs.readAll("\\Chat\\Rooms\\race.txt.parlo-lock").contains(holderPid);
        } catch (const StoreError&) {
            return false;  // gone while looked at
        }
    };
    QElapsedTimer waited;
    waited.start();
    bool stopped = false;
    while (!stopped && waited.elapsed() < 20000) {
        if (holderHasTheLock()) {
            ::kill(holder.processId(), SIGSTOP);
            // Stopped while still holding it?
            stopped = holderHasTheLock();
            if (!stopped)
                ::kill(holder.processId(), SIGCONT);
        }
    }
    ASSERT_TRUE(stopped) << "never caught the holder with its lock";

    std::vector<std::unique_ptr<QProcess>> others;
    for (int w = 0; w < writers; ++w) {
        others.push_back(std::make_unique<QProcess>());
        startWorker(*others.back(), QString("W%1").arg(w), perWriter, staleMs);
    }
    // Long enough for the others to break its lock and post. (On a share a holder stopped while it
    // has the lock file open keeps it from being deleted: then the others are told it is locked.)
    QThread::msleep(3 * staleMs);
    ::kill(holder.processId(), SIGCONT);
    QHash<QString, Outcomes> told;
    for (int w = 0; w < writers; ++w) {
        ASSERT_TRUE(others[w]->waitForFinished(120000));
        told[QString("W%1").arg(w)] = outcomesOf(*others[w]);
    }
    // Let the holder finish the post it was stopped in and a few more, then end it between posts
    // or in one: a post cut short by the kill is judged as unknown, and the next post settles it.
    QThread::msleep(500);
    holder.kill();
    holder.waitForFinished();
    Outcomes held = outcomesOf(holder);
    const int lastTold = std::max(held.ok.isEmpty() ? -1 : *std::max_element(held.ok.begin(), held.ok.end()),
                                  held.failed.isEmpty() ? -1 : *std::max_element(held.failed.begin(), held.failed.end()));
    held.unknown.insert(lastTold + 1);
    told["H"] = held;
    store->setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 4 * staleMs, 10, staleMs / 5}});
    rooms::addTranscriptLine(*store, server(), "Race", rooms::messageLine("Last", "0"));
    told["Last"].ok.insert(0);

    const QList<QByteArray> lines = text::lines(env->rawRead("Chat/Rooms/Race.txt"));
    const int lost = expectTold(lines, told);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(lines.last(), " -- Chatroom created by Ann --");
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});
}

// Whether the process is stopped (by a signal), as the kernel tells.
bool isStopped(qint64 pid)
{
    QFile status(QString("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = status.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName > 0 && line.mid(afterName + 2, 1) == "T";
}

// A writer stopped at each point of its write after its lock was last found its own (a stopped
// process, a suspended laptop) and resumed once others broke its lock and posted: it writes nothing
// over their lines, its pending file is never carried out over content it did not read, and it
// tells the truth about its own post.
TEST_P(ConcurrencyTest, AWriterStoppedAtEachPointOfItsWriteWritesNothingOverOthersLines)
{
    constexpr int staleMs = 500, writers = 3, perWriter = 3;
    const QStringList stopPoints{"lock-checked:1", "lock-checked:2", "lock-checked:3", "pending-complete:1"};
    ASSERT_TRUE(rooms::createRoom(*store, server(), "Race", "Ann", {}));
    store->setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 8 * staleMs, 10, staleMs / 5}});
    QHash<QString, Outcomes> told;
    int stoppedWriters = 0;
    for (int point = 0; point < stopPoints.size(); ++point) {
        const QString stoppedName = QString("S%1").arg(point);
        QProcess stopped;
        startWorker(stopped, stoppedName, 1, staleMs, stopPoints[point]);
        QElapsedTimer waited;
        waited.start();
        while (!isStopped(stopped.processId()) && stopped.state() == QProcess::Running && waited.elapsed() < 20000)
            stopped.waitForFinished(5);
        if (stopped.state() == QProcess::Running) {
            ASSERT_TRUE(isStopped(stopped.processId())) << stopPoints[point].toStdString() << ": never stopped";
            ++stoppedWriters;
            std::vector<std::unique_ptr<QProcess>> others;
            for (int w = 0; w < writers; ++w) {
                others.push_back(std::make_unique<QProcess>());
                startWorker(*others.back(), QString("%1W%2").arg(stoppedName).arg(w), perWriter, staleMs);
            }
            for (int w = 0; w < writers; ++w) {
                ASSERT_TRUE(others[w]->waitForFinished(120000));
                told[QString("%1W%2").arg(stoppedName).arg(w)] = outcomesOf(*others[w]);
            }
            ::kill(stopped.processId(), SIGCONT);
        }
        if (stopped.state() != QProcess::NotRunning) {
            ASSERT_TRUE(stopped.waitForFinished(60000));
        }
        told[stoppedName] = outcomesOf(stopped);
        // The next writer finds what the stopped one left and settles it.
        rooms::addTranscriptLine(*store, server(), "Race", rooms::messageLine(QString("N%1").arg(point), "0"));
        told[QString("N%1").arg(point)].ok.insert(0);
        const QList<QByteArray> lines = text::lines(env->rawRead("Chat/Rooms/Race.txt"));
        ASSERT_EQ(expectTold(lines, told), 0) << "stopped at " << stopPoints[point].toStdString();
        ASSERT_EQ(lines.last(), " -- Chatroom created by Ann --") << "stopped at " << stopPoints[point].toStdString();
        ASSERT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"}) << "stopped at " << stopPoints[point].toStdString();
    }
    // A folder replaced by renaming checks its lock twice and makes no pending file.
    EXPECT_GE(stoppedWriters, 2);
}

// Pending files planted beside a transcript (by a user of the share, or left by an earlier version):
// a writer whose memory is bounded, as every machine's is, reads each no further than it may be
// long, drops it and posts; none is carried out over the transcript.
TEST_P(ConcurrencyTest, APlantedPendingFileIsDroppedNeverTrusted)
{
    const QByteArray old = rooms::createdLine("Ann").toUtf8() + "\r\n";
    const QByteArray planted = "X -- planted\r\n";
    struct Case {
        const char* name;
        QByteArray start;
        qint64 size;  // beyond `start`: a sparse file
    };
    const Case cases[] = {
        {"an earlier version's, said to hold 3 GB", "PARLO-PENDING 1 3000000000 00\r\n", 3'000'000'040},
        {"said to hold 3 GB", "PARLO-PENDING 2 0123456789abcdef 100 3000000000\r\n", 3'000'000'150},
        {"an earlier version's, complete, of other content",
         "PARLO-PENDING 1 " + QByteArray::number(planted.size()) + ' ' +
             QCryptographicHash::hash(planted, QCryptographicHash::Sha256).toHex() + "\r\n" + planted,
         0},
    };
    const QString pending =
        inplace::pendingPathFor("\\Chat\\Rooms\\Race.txt").mid(1).replace('\\', '/');
    // The worker's memory is bounded. AddressSanitizer's shadow memory needs more address space than
    // such a bound leaves: there its own bound on one allocation stands in.
#if defined(__SANITIZE_ADDRESS__)
    const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "max_allocation_size_mb=1536");
    const auto restoreOptions = qScopeGuard([&] { qputenv("ASAN_OPTIONS", sanitizerOptions); });
    const auto boundMemory = [] {};
#else
    const auto boundMemory = [] {
        const rlimit memory{1536ull << 20, 1536ull << 20};
        ::setrlimit(RLIMIT_AS, &memory);
    };
#endif
    QByteArray expected = old;
    int n = 0;
    for (const Case& planting : cases) {
        SCOPED_TRACE(planting.name);
        env->rawWrite("Chat/Rooms/Race.txt", expected);
        env->rawWrite(pending, planting.start);
        if (planting.size) {
            ASSERT_TRUE(QFile::resize(env->localFile(pending), planting.size));
        }
        QProcess worker;
        worker.setChildProcessModifier(boundMemory);
        startWorker(worker, QString("P%1").arg(n), 1, 500);
        ASSERT_TRUE(worker.waitForFinished(60000));
        EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit) << worker.readAllStandardError().toStdString();
        EXPECT_TRUE(outcomesOf(worker).ok.contains(0)) << worker.readAllStandardOutput().toStdString();
        expected.prepend(rooms::messageLine(QString("P%1").arg(n++), "0").toUtf8() + "\r\n");
        EXPECT_EQ(env->rawRead("Chat/Rooms/Race.txt"), expected);
        EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});
        expected = env->rawRead("Chat/Rooms/Race.txt");
    }
}

// Names that differ only in letter case find one file and share its lock and pending file. Names of
// two files share none where the program looks names up itself; a server that compares case itself
// may keep apart what the program folds together, and then a writer killed with its pending file
// complete in one room never has it carried out in the other.
TEST_P(ConcurrencyTest, LookAlikeNamesShareHelperFilesExactlyWhenTheyNameOneFile)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"ΟΜΑΔΑΣ", "ομαδας"}, {"Paſs", "pass"}, {"ϐeta", "βETA"}, {"Lobby", "LOBBY"}, {"İzmir", "i̇zmir"},
    };
    constexpr int staleMs = 500;
    store->setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 8 * staleMs, 10, staleMs / 5}});
    FileSystem& fs = env->backends().forServerPath(server());
    const bool serverFoldsNames = GetParam().name == "Samba";
    for (const auto& [stored, asked] : pairs) {
        const QString storedName = QString::fromUtf8(stored), askedName = QString::fromUtf8(asked);
        SCOPED_TRACE(stored + std::string(" / ") + asked);
        const QByteArray storedContent = rooms::createdLine("Ann").toUtf8() + "\r\n";
        env->rawWrite("Chat/Rooms/" + storedName + ".txt", storedContent);
        const QString storedPath = "\\Chat\\Rooms\\" + storedName + ".txt";
        const QString askedPath = "\\Chat\\Rooms\\" + askedName + ".txt";
        const bool oneFile = fs.fileExists(askedPath);
        if (oneFile || !serverFoldsNames) {
            EXPECT_EQ(FileLock::lockPathFor(storedPath) == FileLock::lockPathFor(askedPath), oneFile);
            EXPECT_EQ(inplace::pendingPathFor(storedPath) == inplace::pendingPathFor(askedPath), oneFile);
        }
        if (oneFile || fs.replacesAtomically()) {
            fs.deleteFile(storedPath);
            continue;
        }
        const QByteArray askedContent = rooms::createdLine("Bob").toUtf8() + "\r\n";
        env->rawWrite("Chat/Rooms/" + askedName + ".txt", askedContent);
        QProcess killed;
        startWorker(killed, "K", 1, staleMs, "pending-complete:1", storedName);
        QElapsedTimer waited;
        waited.start();
        while (!isStopped(killed.processId()) && killed.state() == QProcess::Running && waited.elapsed() < 20000)
            killed.waitForFinished(5);
        ASSERT_TRUE(isStopped(killed.processId())) << killed.readAllStandardOutput().toStdString();
        killed.kill();
        killed.waitForFinished();
        rooms::addTranscriptLine(*store, server(), askedName, rooms::messageLine("Next", "0"));
        EXPECT_EQ(env->rawRead("Chat/Rooms/" + askedName + ".txt"),
                  rooms::messageLine("Next", "0").toUtf8() + "\r\n" + askedContent);
        fs.deleteFile(askedPath);
        // The killed writer's own room: its write is completed there, or dropped.
        rooms::addTranscriptLine(*store, server(), storedName, rooms::messageLine("Next", "1"));
        const QByteArray now = env->rawRead("Chat/Rooms/" + storedName + ".txt");
        EXPECT_TRUE(now.endsWith(storedContent) && now.startsWith(rooms::messageLine("Next", "1").toUtf8()));
        fs.deleteFile(storedPath);
    }
}

// A backend that holds its client up once, right before the first write to a transcript, for
// `pauseMs`: alive meanwhile (keeping its lock alive, as a slow link does between chunks) or
// silent (as a stopped process is).
class HeldUpFileSystem : public FileSystem {
public:
    HeldUpFileSystem(FileSystem& inner, int pauseMs, bool alive) : inner_(inner), pauseMs_(pauseMs), alive_(alive) {}

    std::atomic<bool> heldUp = false;

    QString displayPath(const QString& path) const override { return inner_.displayPath(path); }
    bool fileExists(const QString& path) override { return inner_.fileExists(path); }
    bool folderExists(const QString& path) override { return inner_.folderExists(path); }
    void createFolder(const QString& path) override { inner_.createFolder(path); }
    FileStamp stamp(const QString& path) override { return inner_.stamp(path); }
    QByteArray readAll(const QString& path) override { return inner_.readAll(path); }
    bool createExclusive(const QString& path, const QByteArray& bytes) override
    {
        return inner_.createExclusive(path, bytes);
    }
    void deleteFile(const QString& path) override { inner_.deleteFile(path); }
    QStringList listFiles(const QString& folder) override { return inner_.listFiles(folder); }
    bool replacesAtomically() const override { return inner_.replacesAtomically(); }
    FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected) override
    {
        return inner_.resize(path, size, expected);
    }
    void setWatch(Watch watch) override
    {
        FileSystem::setWatch(watch);
        inner_.setWatch(std::move(watch));
    }
    void replace(const QString& path, const QByteArray& bytes) override
    {
        holdUp(path);
        inner_.replace(path, bytes);
    }
    FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                      const std::optional<FileStamp>& expected) override
    {
        holdUp(path);
        return inner_.writeAt(path, offset, bytes, expected);
    }

private:
    void holdUp(const QString& path)
    {
        if (heldUp || !path.endsWith("Race.txt"))
            return;
        heldUp = true;
        for (int slept = 0; slept < pauseMs_; slept += 50) {
            QThread::msleep(50);
            if (alive_)
                watch();
        }
    }

    FileSystem& inner_;
    int pauseMs_;
    bool alive_;
};

// A client held up past the stale time right before it writes, while ten others post: alive, it
// keeps its lock and the others wait; silent, they go on without it, and it writes nothing of the
// copy it read before (or its write was carried out by the next holder, and it says it may have).
TEST_P(ConcurrencyTest, AHolderHeldUpPastTheStaleTimeLosesNoLine)
{
    constexpr int writers = 10, perWriter = 5, staleMs = 1000;
    ASSERT_TRUE(rooms::createRoom(*store, server(), "Race", "Ann", {}));
    FileSystem& inner = env->backends().forServerPath(server());
    QHash<QString, Outcomes> told;
    for (const bool alive : {true, false}) {
        const QString holderName = alive ? "Alive" : "Silent";
        HeldUpFileSystem* held = nullptr;
        Backends heldBackends([&](const QString&) {
            auto made = std::make_unique<HeldUpFileSystem>(inner, 3 * staleMs, alive);
            held = made.get();
            return made;
        });
        Store heldStore(heldBackends);
        heldStore.setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 4 * staleMs, 10, staleMs / 5}});
        heldBackends.forServerPath(server());
        Outcomes& holderTold = told[holderName];
        std::thread holder([&] {
            try {
                rooms::addTranscriptLine(heldStore, server(), "Race", rooms::messageLine(holderName, "0"));
                holderTold.ok.insert(0);
            } catch (const StoreError& error) {
                (error.isUndecided() ? holderTold.unknown : holderTold.failed).insert(0);
            }
        });
        while (!held->heldUp)
            QThread::msleep(5);
        std::vector<std::unique_ptr<QProcess>> others;
        for (int w = 0; w < writers; ++w) {
            others.push_back(std::make_unique<QProcess>());
            startWorker(*others.back(), QString("%1%2").arg(holderName).arg(w), perWriter, staleMs);
        }
        holder.join();
        for (int w = 0; w < writers; ++w) {
            ASSERT_TRUE(others[w]->waitForFinished(120000));
            told[QString("%1%2").arg(holderName).arg(w)] = outcomesOf(*others[w]);
        }
        if (alive) {
            EXPECT_EQ(holderTold.ok.size(), 1) << "a live holder lost its lock";
        }
    }
    store->setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 4 * staleMs, 10, staleMs / 5}});
    rooms::addTranscriptLine(*store, server(), "Race", rooms::messageLine("Last", "0"));
    told["Last"].ok.insert(0);
    const QList<QByteArray> lines = text::lines(env->rawRead("Chat/Rooms/Race.txt"));
    EXPECT_EQ(expectTold(lines, told), 0);
    EXPECT_EQ(lines.last(), " -- Chatroom created by Ann --");
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});
}

// A client killed at any moment of a post to a large transcript: the file is afterwards the old
// one or the new one, never a mix, once the next writer has been there.
TEST_P(ConcurrencyTest, AWriterKilledInTheMiddleOfALargePostLeavesNoTornFile)
{
    if (GetParam().name == "SambaComparingCase")
        GTEST_SKIP() << "the same server as Samba; letter case plays no part here";
    const int repetitions = isSamba() ? 10 : 20;
    constexpr int staleMs = 300;
    QByteArray content = rooms::createdLine("Ann").toUtf8();
    for (int i = 0; content.size() < 10 * 1024 * 1024; ++i)
        content.prepend(rooms::messageLine("Ann", QString("line %1").arg(i, 9, 10, QChar('0'))).toUtf8() + "\r\n");
    env->rawWrite("Chat/Rooms/Race.txt", content);
    store->setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {staleMs, 20 * staleMs, 10, staleMs / 5}});

    // How long one whole post takes here, process start included.
    QElapsedTimer took;
    took.start();
    QProcess timing;
    startWorker(timing, "First", 1, staleMs);
    ASSERT_TRUE(timing.waitForFinished(60000));
    const qint64 postMs = took.elapsed();
    content.prepend(rooms::messageLine("First", "0").toUtf8() + "\r\n");
    ASSERT_EQ(env->rawRead("Chat/Rooms/Race.txt"), content);

    QRandomGenerator random(20261212);
    FileSystem& fs = env->backends().forServerPath(server());
    const QString target = "\\Chat\\Rooms\\Race.txt";
    int torn = 0;
    for (int rep = 0; rep < repetitions; ++rep) {
        const QString nickname = QString("K%1").arg(rep);
        QProcess killed;
        startWorker(killed, nickname, 1, staleMs);
        if (rep % 2 == 0) {
            QThread::msleep(random.bounded(int(postMs * 11 / 10) + 1));
        } else {
            // Into the write itself: once the transcript begins to change.
            const FileStamp unchanged = fs.stamp(target);
            QElapsedTimer waited;
            waited.start();
            while (fs.stamp(target) == unchanged && waited.elapsed() < 2 * postMs)
                QThread::usleep(200);
            QThread::msleep(random.bounded(int(postMs / 4) + 1));
        }
        killed.kill();
        killed.waitForFinished();
        const bool reportedSaved = outcomesOf(killed).ok.contains(0);

        // The next writer completes or discards what the killed one left.
        rooms::addTranscriptLine(*store, server(), "Race", rooms::messageLine("Next", QString::number(rep)));
        const QByteArray next = rooms::messageLine("Next", QString::number(rep)).toUtf8() + "\r\n";
        const QByteArray withKilled = next + rooms::messageLine(nickname, "0").toUtf8() + "\r\n" + content;
        const QByteArray now = env->rawRead("Chat/Rooms/Race.txt");
        if (now == withKilled) {
            content = withKilled;
        } else {
            EXPECT_FALSE(reportedSaved) << "repetition " << rep << ": a post reported saved is gone";
            torn += now != next + content;
            ASSERT_EQ(now.size(), (next + content).size()) << "repetition " << rep << ": torn";
            ASSERT_TRUE(now == next + content) << "repetition " << rep << ": torn";
            content = next + content;
        }
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(env->rawList("Chat/Rooms"), QStringList{"Race.txt"});
}

PARLO_STORE_SUITE(ConcurrencyTest);

TEST(FileLock, WaitsForTheHolderAndBreaksALockLeftBehind)
{
    QTemporaryDir dir;
    LocalFileSystem fs(dir.path());
    const QString target = "\\Lobby.txt";
    {
        FileLock held(fs, target);
        EXPECT_TRUE(fs.fileExists("\\lobby.txt.parlo-lock"));
        // A lock that is not stale yet: the waiter gives up with a message naming the file.
        try {
            FileLock waiter(fs, "\\LOBBY.TXT", {5000, 100, 5, 500});
            ADD_FAILURE() << "took a lock that was held";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains("LOBBY.TXT")) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains("locked")) << error.message().toStdString();
        }
    }
    EXPECT_FALSE(fs.fileExists("\\lobby.txt.parlo-lock"));

    // A client that died while holding the lock: after the stale time the next writer goes on.
    ASSERT_TRUE(fs.createExclusive("\\lobby.txt.parlo-lock", "gone 1 then"));
    QElapsedTimer waited;
    waited.start();
    {
        FileLock next(fs, target, {150, 5000, 5, 50});
        EXPECT_GE(waited.elapsed(), 150);
        EXPECT_NE(fs.readAll("\\lobby.txt.parlo-lock"), "gone 1 then");
    }
    EXPECT_FALSE(fs.fileExists("\\lobby.txt.parlo-lock"));
}

// A folder that counts how often a lock is tried.
class CountingFileSystem : public LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    int creates = 0;

    bool createExclusive(const QString& path, const QByteArray& bytes) override
    {
        ++creates;
        return LocalFileSystem::createExclusive(path, bytes);
    }
};

// A lock that never goes stale (its holder hangs while it keeps refreshing it), and things that are
// no lock at all in its place (a folder, a FIFO, which never go stale either): the waiter tries at
// its pace, without spinning, and gives up saying who holds the file or what is in the way.
TEST(FileLock, AWaiterThatGivesUpSaysWhoOrWhatHoldsTheLock)
{
    const FileLock::Timing timing{150, 400, 10, 50};
    struct Case {
        const char* name;
        std::function<void(const QString& lockFile)> plant;
        const char* told;
    };
    std::atomic<bool> refreshing = true;
    std::thread refresher;
    const Case cases[] = {
        {"a holder refreshing it forever",
         [&](const QString& lockFile) {
             auto write = [lockFile](int n) {
                 // In place, as a holder refreshes it.
                 QFile file(lockFile);
                 if (file.open(QIODevice::ReadWrite))
                     file.write("0123456789abcdef desk-7\x1b[2J 4242 " + QByteArray::number(n) + "\r\n");
             };
             write(0);
             refresher = std::thread([&, write] {
                 for (int n = 1; refreshing; ++n) {
                     write(n);
                     QThread::msleep(20);
                 }
             });
         },
         "another client keeps the file locked (process 4242 on desk-72J)"},
        {"a folder", [](const QString& lockFile) { QDir().mkdir(lockFile); }, "is in the way of its lock"},
        {"a FIFO", [](const QString& lockFile) { ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile), 0600), 0); },
         "is in the way of its lock"},
    };
    for (const Case& planting : cases) {
        SCOPED_TRACE(planting.name);
        QTemporaryDir dir;
        CountingFileSystem fs(dir.path());
        planting.plant(dir.filePath("lobby.txt.parlo-lock"));
        try {
            FileLock waiter(fs, "\\Lobby.txt", timing);
            ADD_FAILURE() << "took a lock that was in use";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains("Lobby.txt")) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(planting.told)) << error.message().toStdString();
        }
        // At its pace: one try every 10 to 20 ms for 400 ms, not thousands.
        EXPECT_LE(fs.creates, 400 / 10 + 5);
        refreshing = false;
        if (refresher.joinable())
            refresher.join();
    }
}

// A folder whose files change under the reader: the first `unsettledReads` reads of a file see it
// torn (short) or changed while read.
class ChangingFileSystem : public LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    int unsettledReads = 0;
    bool shortReads = false;

    QByteArray readAll(const QString& path) override
    {
        QByteArray bytes = LocalFileSystem::readAll(path);
        if (unsettledReads > 0) {
            --unsettledReads;
            if (shortReads)
                return bytes.left(bytes.size() / 2);
            LocalFileSystem::replace(path, bytes + "\r\nmore");
        }
        return bytes;
    }
};

TEST(TrustedReads, ActOnlyOnAFileThatHeldStill)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Chat/Rooms");
    ChangingFileSystem* changing = nullptr;
    Backends backends([&](const QString& root) {
        auto fs = std::make_unique<ChangingFileSystem>(root);
        changing = fs.get();
        return fs;
    });
    Store shared(backends);
    shared.setTiming({.readAttempts = 5, .readRetryMs = 1, .lock = {}});
    const StorePath lobby = paths::roomTranscript(dir.path(), "Lobby");
    shared.write(lobby, "Ann -- hi");

    for (bool shortReads : {false, true}) {
        changing->shortReads = shortReads;
        changing->unsettledReads = 1;
        EXPECT_EQ(shared.poll(lobby).state, PollState::Unsettled) << shortReads;
        EXPECT_EQ(shared.poll(lobby).state, PollState::Read) << shortReads;

        // A writer retries until the file holds still, and keeps what it then read.
        changing->unsettledReads = 3;
        const QByteArray before = shared.read(lobby);
        shared.putInFront(lobby, "Bob -- hi");
        EXPECT_EQ(shared.read(lobby), "Bob -- hi\r\n" + before);

        // A file that never holds still is reported, and nothing is written on it.
        changing->unsettledReads = 1000;
        const QByteArray stored = LocalFileSystem(dir.path()).readAll(lobby.relative);
        EXPECT_THROW(shared.putInFront(lobby, "Cy -- lost"), StoreError);
        changing->unsettledReads = 0;
        EXPECT_FALSE(shared.read(lobby).startsWith("Cy"));
        if (shortReads) {
            EXPECT_EQ(shared.read(lobby), stored);
        }
    }

    EXPECT_EQ(shared.poll(paths::roomTranscript(dir.path(), "Gone")).state, PollState::Missing);
}

// A folder where another client fills an empty file while the reader waits to see it settle: the
// `fillOnStamp`-th look at the stamp of `filled` from now on finds `content` there.
class FillingFileSystem : public LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;

    QString filled;
    int fillOnStamp = 0;
    QByteArray content;

    FileStamp stamp(const QString& path) override
    {
        if (path == filled && fillOnStamp > 0 && --fillOnStamp == 0)
            LocalFileSystem::replace(path, content);
        return LocalFileSystem::stamp(path);
    }
};

TEST(TrustedReads, AnEmptyFileIsEmptyOnlyWhenItStaysSoAndMayBeEmpty)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Chat/Rooms");
    QDir(dir.path()).mkpath("Chat/Lists");
    FillingFileSystem* filling = nullptr;
    Backends backends([&](const QString& root) {
        auto fs = std::make_unique<FillingFileSystem>(root);
        filling = fs.get();
        return fs;
    });
    Store shared(backends);
    shared.setTiming({.readAttempts = 5, .readRetryMs = 1, .settleMs = 10, .lock = {}});
    const StorePath lobby = paths::roomTranscript(dir.path(), "Lobby");
    const StorePath members = paths::memberList(dir.path(), "Lobby");
    shared.write(lobby, "");
    shared.write(members, "");

    // Held still through the settle time: an emptied room. A member list is never empty.
    const Poll emptied = shared.poll(lobby);
    EXPECT_EQ(emptied.state, PollState::Read);
    EXPECT_EQ(emptied.bytes, "");
    EXPECT_EQ(shared.poll(members).state, PollState::Unsettled);

    // Filled while the reader waited (the third look at its stamp: before, after, settled): being
    // written, so a poll keeps what it shows and a writer puts its line in front of the new content.
    filling->filled = lobby.relative;
    filling->content = " -- Chatroom created by Ann --";
    filling->fillOnStamp = 3;
    EXPECT_EQ(shared.poll(lobby).state, PollState::Unsettled);
    shared.write(lobby, "");
    filling->fillOnStamp = 3;
    shared.putInFront(lobby, "Bob -- hi");
    EXPECT_EQ(shared.read(lobby), "Bob -- hi\r\n -- Chatroom created by Ann --");
}

} // namespace
