#include "store/Store.h"

#include "store/FileLock.h"
#include "store/HelperFiles.h"
#include "store/InPlaceWrite.h"
#include "store/StoreError.h"
#include "store/Text.h"

#include <QThread>

namespace store {

namespace {

// One read that nobody disturbed: the file's size and time were the same before and after it,
// and it returned as many bytes as the file holds.
Poll readOnce(FileSystem& fs, const QString& path)
{
    const FileStamp before = fs.stamp(path);
    if (!before.exists)
        return {PollState::Missing, {}};
    QByteArray bytes;
    try {
        bytes = fs.readAll(path);
    } catch (const StoreError&) {
        if (!fs.stamp(path).exists)
            return {PollState::Missing, {}};
        throw;
    }
    const FileStamp after = fs.stamp(path);
    if (before != after || bytes.size() != after.size || bytes.isEmpty())
        return {PollState::Unsettled, {}};
    return {PollState::Read, bytes};
}

} // namespace

Store::Store(Backends& backends, const platform::CodePage& codePage) : backends_(backends), codePage_(codePage) {}

FileSystem& Store::fs(const StorePath& path)
{
    return backends_.forServerPath(path.serverPath);
}

QString Store::display(const StorePath& path)
{
    return fs(path).displayPath(path.relative);
}

bool Store::fileExists(const StorePath& path)
{
    return fs(path).fileExists(path.relative);
}

bool Store::folderExists(const StorePath& path)
{
    return fs(path).folderExists(path.relative);
}

void Store::createFolder(const StorePath& path)
{
    fs(path).createFolder(path.relative);
}

QByteArray Store::readTrusted(FileSystem& fs, const StorePath& path)
{
    PollState last = PollState::Missing;
    for (int attempt = 0; attempt < timing_.readAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(timing_.readRetryMs);
        const Poll poll = readOnce(fs, path.relative);
        if (poll.state == PollState::Read)
            return poll.bytes;
        last = poll.state;
    }
    const QString reason = last == PollState::Missing ? QStringLiteral("the file does not exist")
                                                      : QStringLiteral("the file is empty or keeps changing");
    throw StoreError::failed(QStringLiteral("read"), fs.displayPath(path.relative), reason);
}

QByteArray Store::read(const StorePath& path)
{
    return readTrusted(fs(path), path);
}

Poll Store::poll(const StorePath& path)
{
    return readOnce(fs(path), path.relative);
}

namespace {

// Writes `bytes` as the whole file under `lock`, which checks it is still held right before.
void writeLocked(FileSystem& fs, FileLock& lock, const QString& path, const QByteArray& bytes)
{
    if (!fs.replacesAtomically())
        return inplace::write(fs, lock, path, bytes);
    lock.confirm();
    fs.replace(path, bytes);
}

} // namespace

// Every writer that takes a file's lock first completes a write to it that was cut off.
void Store::write(const StorePath& path, const QByteArray& bytes)
{
    FileSystem& backend = fs(path);
    FileLock lock(backend, path.relative, timing_.lock);
    inplace::finishInterrupted(backend, lock, path.relative);
    writeLocked(backend, lock, path.relative, bytes);
}

bool Store::writeNew(const StorePath& path, const QByteArray& bytes)
{
    FileSystem& backend = fs(path);
    FileLock lock(backend, path.relative, timing_.lock);
    inplace::finishInterrupted(backend, lock, path.relative);
    if (backend.fileExists(path.relative))
        return false;
    writeLocked(backend, lock, path.relative, bytes);
    return true;
}

void Store::rewrite(const StorePath& path, const std::function<QByteArray(const QByteArray&)>& change)
{
    FileSystem& backend = fs(path);
    FileLock lock(backend, path.relative, timing_.lock);
    inplace::finishInterrupted(backend, lock, path.relative);
    const QByteArray old = readTrusted(backend, path);
    writeLocked(backend, lock, path.relative, change(old));
}

void Store::putInFront(const StorePath& path, const QString& line)
{
    const QByteArray encoded = codePage_.encode(line);
    rewrite(path, [&](const QByteArray& old) { return text::inFront(encoded, old); });
}

void Store::deleteFile(const StorePath& path)
{
    FileSystem& backend = fs(path);
    FileLock lock(backend, path.relative, timing_.lock);
    inplace::finishInterrupted(backend, lock, path.relative);
    lock.confirm();
    backend.deleteFile(path.relative);
}

QStringList Store::listFiles(const StorePath& folder, const QString& suffix)
{
    QStringList names = fs(folder).listFiles(folder.relative);
    names.removeIf([&](const QString& name) {
        return isHelperFile(name) || !name.endsWith(suffix, Qt::CaseInsensitive);
    });
    return names;
}

} // namespace store
