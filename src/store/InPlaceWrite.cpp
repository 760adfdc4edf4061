#include "store/InPlaceWrite.h"

#include "store/HelperFiles.h"
#include "store/StoreError.h"
#include "store/WritePause.h"

#include <QCryptographicHash>

#include <algorithm>

namespace store::inplace {

namespace {

// Chunks small enough that the lock is kept alive often over a slow link.
constexpr qint64 chunkSize = 256 * 1024;

const QByteArray pendingMagic = "PARLO-PENDING 1 ";

QByteArray hashOf(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// Puts `bytes` into `path` from `offset` on, chunk by chunk, keeping the lock alive in between
// (the backend checks it right before each chunk).
void putChunks(FileSystem& fs, FileLock& lock, const QString& path, qint64 offset, const QByteArray& bytes)
{
    for (qint64 done = 0; done < bytes.size(); done += chunkSize) {
        lock.keepAlive();
        fs.writeAt(path, offset + done, bytes.mid(done, chunkSize));
    }
}

// Step 3, the new content's part beyond `oldSize` (the file's length before) in place already.
void overwriteOldPart(FileSystem& fs, FileLock& lock, const QString& path, qint64 oldSize, const QByteArray& bytes)
{
    putChunks(fs, lock, path, 0, bytes.left(std::min<qint64>(oldSize, bytes.size())));
    if (bytes.size() < oldSize)
        fs.resize(path, bytes.size());
}

// Steps 2 and 3 with the pending file complete: from here on the write is decided and only has to
// be carried out.
void overwrite(FileSystem& fs, FileLock& lock, const QString& path, qint64 oldSize, const QByteArray& bytes)
{
    if (bytes.size() > oldSize)
        putChunks(fs, lock, path, oldSize, bytes.mid(oldSize));
    overwriteOldPart(fs, lock, path, oldSize, bytes);
}

} // namespace

QString pendingPathFor(const QString& target)
{
    return helperPathFor(target, pendingSuffix);
}

QByteArray pendingBytes(const QByteArray& content)
{
    return pendingMagic + QByteArray::number(content.size()) + ' ' + hashOf(content) + "\r\n" + content;
}

std::optional<QByteArray> pendingContent(const QByteArray& stored)
{
    if (!stored.startsWith(pendingMagic))
        return std::nullopt;
    const qsizetype headerEnd = stored.indexOf("\r\n");
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stored.left(headerEnd).mid(pendingMagic.size()).split(' ');
    bool numeric = false;
    const qint64 size = fields.value(0).toLongLong(&numeric);
    if (fields.size() != 2 || !numeric || stored.size() - headerEnd - 2 != size)
        return std::nullopt;
    QByteArray content = stored.mid(headerEnd + 2);
    if (hashOf(content) != fields[1])
        return std::nullopt;
    return content;
}

void write(FileSystem& fs, FileLock& lock, const QString& path, const QByteArray& bytes, std::optional<qint64> oldSize)
{
    const QString pending = pendingPathFor(path);
    const FileStamp old = oldSize ? FileStamp{.exists = true, .size = *oldSize, .modifiedNs = 0} : fs.stamp(path);

    // Step 1. Until the pending file is complete nothing has happened: a failure is a plain one.
    // A pending file found now is a holder's that lost the lock: carried out later, it would put back
    // its old copy. Cleared before the last look at the lock, so that nothing slow (a search through
    // the folders, on a share that compares case) stands between that look and the pending file's
    // making: a holder stopped there past the stale time would make it after its lock was broken.
    const QByteArray pendingFile = pendingBytes(bytes);
    if (fs.fileExists(pending))
        fs.deleteFile(pending);
    lock.confirm();
    bool created = false;
    try {
        const QByteArray head = pendingFile.left(chunkSize);
        if (!fs.createExclusive(pending, head))
            throw StoreError::failed(QStringLiteral("write"), fs.displayPath(path),
                                     QStringLiteral("another client writes it without its lock"));
        created = true;
        putChunks(fs, lock, pending, head.size(), pendingFile.mid(head.size()));
        writepause::at(writepause::Point::PendingComplete);
        if (!old.exists && !fs.createExclusive(path, {}))
            throw StoreError::failed(QStringLiteral("write"), fs.displayPath(path),
                                     QStringLiteral("another client created it at the same time"));
        // Step 2: claim the space.
        if (bytes.size() > old.size)
            putChunks(fs, lock, path, old.size, bytes.mid(old.size));
    } catch (const StoreError& error) {
        // Take back what was done; when that cannot be done either, the pending file may be
        // complete and the next writer would carry the write out.
        if (!created)
            throw;
        try {
            // A lock taken over meanwhile: the file is no longer ours to touch, and its new holder
            // may have carried out our write from the pending file.
            lock.confirm();
            if (old.exists && fs.stamp(path).size != old.size)
                fs.resize(path, old.size);
            if (!old.exists && fs.fileExists(path) && fs.stamp(path).size == 0)
                fs.deleteFile(path);
            fs.deleteFile(pending);
        } catch (const StoreError&) {
            throw StoreError::undecided(fs.displayPath(path), error);
        }
        throw;
    }

    // Step 3: decided; a failure from here on is completed by the next writer.
    try {
        overwriteOldPart(fs, lock, path, old.size, bytes);
    } catch (const StoreError& error) {
        throw StoreError::undecided(fs.displayPath(path), error);
    }
    // Step 4. A pending file left behind now only repeats what the file holds.
    try {
        fs.deleteFile(pending);
    } catch (const StoreError&) {
    }
}

void finishInterrupted(FileSystem& fs, FileLock& lock, const QString& path)
{
    fs.removeLeftovers(path);
    const QString pending = pendingPathFor(path);
    if (!fs.fileExists(pending))
        return;
    const std::optional<QByteArray> content = pendingContent(fs.readAll(pending));
    if (content) {
        // Its writer stopped after step 1: the file holds its old content, possibly with part of
        // the new one over it or beyond its old end; the new content is complete here.
        FileStamp now = fs.stamp(path);
        if (!now.exists) {
            fs.createExclusive(path, {});
            now = fs.stamp(path);
        }
        overwrite(fs, lock, path, now.size, *content);
    }
    fs.deleteFile(pending);
}

} // namespace store::inplace
