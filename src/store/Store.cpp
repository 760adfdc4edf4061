#include "store/Store.h"

#include "store/FileLock.h"
#include "store/HelperFiles.h"
#include "store/InPlaceWrite.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QThread>

namespace store {

namespace {

// One look at a file. A read is trusted when nobody disturbed it: the file's size and time were
// the same before and after it, and it returned as many bytes as the file holds. An empty file
// looks like one that a writer has cut and not yet written, so it is read as empty only when it
// may hold nothing and stays empty and unchanged for the settle time.
struct Attempt {
    Poll poll;
    bool empty = false;  // the file held nothing
};

// `leaveOut`: the last bytes that need not be read (see FileSystem::readBetweenStamps).
Attempt readOnce(FileSystem& fs, const StorePath& path, int settleMs, qint64 leaveOut = 0)
{
    const FileRead read = fs.readBetweenStamps(path.relative, leaveOut);
    const FileStamp& after = read.after;
    if (!after.exists)
        return {{PollState::Missing, {}, {}}};
    if (read.before != after || read.bytes.size() != sizeLeavingOut(after.size, leaveOut))
        return {{PollState::Unsettled, {}, {}}};
    if (!read.bytes.isEmpty())
        return {{PollState::Read, read.bytes, after}};
    if (!path.mayBeEmpty)
        return {{PollState::Unsettled, {}, {}}, true};
    QThread::msleep(settleMs);
    if (fs.stamp(path.relative) != after)
        return {{PollState::Unsettled, {}, {}}};
    return {{PollState::Read, {}, after}, true};
}

} // namespace

Store::Store(Backends& backends, text::Codec codec) : backends_(backends), codec_(std::move(codec)) {}

FileSystem& Store::fs(const StorePath& path)
{
    return backends_.forServerPath(path.serverPath);
}

QString Store::display(const StorePath& path)
{
    return run([&] { return fs(path).displayPath(path.relative); });
}

bool Store::fileExists(const StorePath& path)
{
    return run([&] { return fs(path).fileExists(path.relative); });
}

FileStamp Store::stamp(const StorePath& path)
{
    return run([&] { return fs(path).stamp(path.relative); });
}

bool Store::folderExists(const StorePath& path)
{
    return run([&] { return fs(path).folderExists(path.relative); });
}

void Store::createFolder(const StorePath& path)
{
    run([&] { fs(path).createFolder(path.relative); });
}

Poll Store::readTrusted(FileSystem& fs, const StorePath& path)
{
    Attempt last;
    for (int attempt = 0; attempt < timing_.readAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(timing_.readRetryMs);
        last = readOnce(fs, path, timing_.settleMs);
        if (last.poll.state == PollState::Read)
            return last.poll;
    }
    QString reason = QStringLiteral("the file keeps changing");
    if (last.poll.state == PollState::Missing)
        reason = QStringLiteral("the file does not exist");
    else if (last.empty)
        reason = QStringLiteral("the file is empty");
    throw StoreError::failed(QStringLiteral("read"), fs.displayPath(path.relative), reason);
}

QByteArray Store::read(const StorePath& path)
{
    return run([&] { return readTrusted(fs(path), path).bytes; });
}

Poll Store::poll(const StorePath& path)
{
    return run([&] { return readOnce(fs(path), path, timing_.settleMs).poll; });
}

bool Store::beingOverwritten(const StorePath& path)
{
    return run([&] {
        FileSystem& backend = fs(path);
        return !backend.replacesAtomically() && backend.fileExists(pendingFileOf(path).relative);
    });
}

StorePath Store::pendingFileOf(const StorePath& path)
{
    return {path.serverPath, inplace::pendingPathFor(path.relative)};
}

Poll Store::pollStart(const StorePath& path, qint64 leaveOut)
{
    return run([&] { return readOnce(fs(path), path, timing_.settleMs, leaveOut).poll; });
}

// Writes `bytes` as the whole file under `lock`, which checks it is still held right before. Where
// the file is written in place, only over the content it holds now: `old`, else what is read here.
void Store::writeLocked(FileSystem& fs, FileLock& lock, const StorePath& path, const QByteArray& bytes,
                        std::optional<inplace::ReadContent> old)
{
    if (fs.replacesAtomically()) {
        lock.confirm();
        return fs.replace(path.relative, bytes);
    }
    if (!old) {
        StorePath anyContent = path;
        anyContent.mayBeEmpty = true;
        old.emplace();
        if (fs.fileExists(path.relative)) {
            const Poll read = readTrusted(fs, anyContent);
            old = inplace::ReadContent{read.stamp, read.bytes};
        }
    }
    inplace::write(fs, lock, path.relative, bytes, *old);
}

// Every writer that takes a file's lock first completes a write to it that was cut off.
void Store::write(const StorePath& path, const QByteArray& bytes)
{
    run([&] {
        FileSystem& backend = fs(path);
        FileLock lock(backend, path.relative, timing_.lock);
        inplace::finishInterrupted(backend, lock, path.relative);
        writeLocked(backend, lock, path, bytes);
    });
}

bool Store::writeNew(const StorePath& path, const QByteArray& bytes, const std::function<void()>& first)
{
    return run([&] {
        FileSystem& backend = fs(path);
        FileLock lock(backend, path.relative, timing_.lock);
        inplace::finishInterrupted(backend, lock, path.relative);
        if (backend.fileExists(path.relative))
            return false;
        if (first)
            first();
        writeLocked(backend, lock, path, bytes, inplace::ReadContent{});
        return true;
    });
}

void Store::rewrite(const StorePath& path, const std::function<QByteArray(const QByteArray&)>& change)
{
    run([&] {
        FileSystem& backend = fs(path);
        FileLock lock(backend, path.relative, timing_.lock);
        inplace::finishInterrupted(backend, lock, path.relative);
        const Poll old = readTrusted(backend, path);
        writeLocked(backend, lock, path, change(old.bytes), inplace::ReadContent{old.stamp, old.bytes});
    });
}

void Store::putInFront(const StorePath& path, const QString& line)
{
    const QByteArray encoded = codec_.encodeLine(line);
    rewrite(path, [&](const QByteArray& old) { return text::inFront(encoded, old); });
}

void Store::deleteFile(const StorePath& path)
{
    run([&] {
        FileSystem& backend = fs(path);
        FileLock lock(backend, path.relative, timing_.lock);
        inplace::finishInterrupted(backend, lock, path.relative);
        lock.confirm();
        backend.deleteFile(path.relative);
    });
}

QStringList Store::listFiles(const StorePath& folder, const QString& suffix)
{
    return run([&] {
        QStringList names = fs(folder).listFiles(folder.relative);
        names.removeIf([&](const QString& name) {
            return isHelperFile(name) || !name.endsWith(suffix, Qt::CaseInsensitive);
        });
        return names;
    });
}

void Store::post(std::function<void()> job, QObject* context, std::function<void()> done)
{
    if (!thread_) {
        job();
        done();
        return;
    }
    thread_->post(std::move(job), context, std::move(done));
}

RootReach Store::reach(const QString& serverPath)
{
    return run([&] { return backends_.reach(serverPath); });
}

void Store::askAgainForLogins()
{
    run([&] { backends_.askAgainForLogins(); });
}

} // namespace store
