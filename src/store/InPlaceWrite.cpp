#include "store/InPlaceWrite.h"

#include "store/HelperFiles.h"
#include "store/StoreError.h"
#include "store/WritePause.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>
#include <variant>

namespace store::inplace {

namespace {

// The file is overwritten in pieces this large, each in one request, small enough that the lock is
// kept alive often over a slow link; the pending file's record hashes the old content by them.
constexpr qint64 pieceSize = 256 * 1024;

// The pending file: one line "PARLO-PENDING 2 <lock token> <record length> <content length>", the
// record (lines "target <path, percent-encoded>", "old <length, -1 for no file> <piece length>
// <hash of each piece>...", "new <hash>"), then the new content. Lines end in CR LF.
const QByteArray pendingMagic = "PARLO-PENDING 2 ";
constexpr qint64 firstLineMax = 128;

QByteArray hashOf(QByteArrayView content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

struct Piece {
    qint64 start = 0;
    qint64 size = 0;
};

// The pieces of the old content as the overwrite changes them: the part the new content covers,
// piece by piece from the start, then the part that is cut off at the end.
QList<Piece> oldPieces(qint64 oldSize, qint64 newSize)
{
    QList<Piece> pieces;
    const qint64 common = std::min(oldSize, newSize);
    for (qint64 start = 0; start < common; start += pieceSize)
        pieces.append({start, std::min(pieceSize, common - start)});
    if (oldSize > common)
        pieces.append({common, oldSize - common});
    return pieces;
}

// What a pending file says of its write.
struct Record {
    QByteArray lockToken;
    QString target;
    qint64 oldSize = -1;  // -1: there was no file
    QList<QByteArray> oldHashes;
    QByteArray newHash;
};

QByteArray headerOf(const Record& record, qint64 contentSize)
{
    QByteArray lines = "target " + QUrl::toPercentEncoding(record.target) + "\r\nold " +
                       QByteArray::number(record.oldSize) + ' ' + QByteArray::number(pieceSize);
    for (const QByteArray& hash : record.oldHashes)
        lines += ' ' + hash;
    lines += "\r\nnew " + record.newHash + "\r\n";
    return pendingMagic + record.lockToken + ' ' + QByteArray::number(lines.size()) + ' ' +
           QByteArray::number(contentSize) + "\r\n" + lines;
}

Record recordOf(const FileLock& lock, const QString& path, const QByteArray& bytes, const ReadContent& old)
{
    Record record{lock.token(), path, old.stamp.exists ? old.bytes.size() : -1, {}, hashOf(bytes)};
    for (const Piece& piece : oldPieces(std::max<qint64>(record.oldSize, 0), bytes.size()))
        record.oldHashes.append(hashOf(QByteArrayView(old.bytes).sliced(piece.start, piece.size)));
    return record;
}

// A pending file that cannot be right: the reason, for the warning.
struct Unfit {
    QString reason;
};

struct Pending {
    Record record;
    QByteArray content;
};

std::optional<qint64> numberOf(const QByteArray& text)
{
    bool numeric = false;
    const qint64 number = text.toLongLong(&numeric);
    return numeric && number >= 0 ? std::optional(number) : std::nullopt;
}

// The record lines of a pending file for content of `contentSize`.
std::optional<Record> parseRecord(const QByteArray& lines, qint64 contentSize)
{
    const QList<QByteArray> parts = lines.split('\n');
    if (parts.size() != 4 || !parts[3].isEmpty())
        return std::nullopt;
    QList<QList<QByteArray>> fields;
    for (int i = 0; i < 3; ++i) {
        if (!parts[i].endsWith('\r'))
            return std::nullopt;
        fields.append(parts[i].chopped(1).split(' '));
    }
    if (fields[0].size() != 2 || fields[0][0] != "target" || fields[1].size() < 3 || fields[1][0] != "old" ||
        fields[2].size() != 2 || fields[2][0] != "new")
        return std::nullopt;
    Record record;
    record.target = QUrl::fromPercentEncoding(fields[0][1]);
    record.oldSize = fields[1][1] == "-1" ? -1 : numberOf(fields[1][1]).value_or(-2);
    if (record.oldSize < -1 || numberOf(fields[1][2]) != pieceSize)
        return std::nullopt;
    record.oldHashes = fields[1].mid(3);
    if (record.oldHashes.size() != oldPieces(std::max<qint64>(record.oldSize, 0), contentSize).size())
        return std::nullopt;
    record.newHash = fields[2][1];
    return record;
}

// The pending file beside `target`, read no further than it declares, and only when what it
// declares fits a file of `targetSize` (a planted one of any length costs a few bytes to look at).
std::variant<Pending, Unfit> readPending(FileSystem& fs, const QString& pendingPath, const QString& target,
                                         qint64 targetSize)
{
    const FileStamp stamp = fs.stamp(pendingPath);
    const QByteArray start = fs.readStart(pendingPath, firstLineMax);
    const qsizetype lineEnd = start.indexOf("\r\n");
    if (!start.startsWith(pendingMagic) || lineEnd < 0)
        return Unfit{QStringLiteral("it is not one this version of Parlo writes")};
    const QList<QByteArray> fields = start.left(lineEnd).mid(pendingMagic.size()).split(' ');
    const std::optional<qint64> recordSize = numberOf(fields.value(1));
    const std::optional<qint64> contentSize = numberOf(fields.value(2));
    if (fields.size() != 3 || !recordSize || !contentSize)
        return Unfit{QStringLiteral("its first line is damaged")};
    // Bounds for a write that could have been cut off over a file of this length: the record
    // hashes no more pieces than the file holds (plus the part cut off), and the new content is
    // not larger than twice the file and a margin.
    const qint64 recordMax = 16 * 1024 + 66 * (targetSize / pieceSize + 2);
    const qint64 contentMax = 2 * targetSize + 64 * 1024 * 1024;
    if (*recordSize > recordMax || *contentSize > contentMax)
        return Unfit{QStringLiteral("it is far larger than a write to the file can be")};
    const qint64 total = lineEnd + 2 + *recordSize + *contentSize;
    if (stamp.size != total)
        return Unfit{QStringLiteral("it is not complete")};
    QByteArray content = fs.readStart(pendingPath, total);
    if (content.size() != total)
        return Unfit{QStringLiteral("it changed while it was read")};
    std::optional<Record> record = parseRecord(content.mid(lineEnd + 2, *recordSize), *contentSize);
    if (!record)
        return Unfit{QStringLiteral("its record is damaged")};
    record->lockToken = fields[0];
    content.remove(0, lineEnd + 2 + *recordSize);
    if (hashOf(content) != record->newHash)
        return Unfit{QStringLiteral("its content is damaged")};
    // The same folding as the lookup of names: the file it was written for, in any letter case.
    if (record->target.compare(target, Qt::CaseInsensitive) != 0)
        return Unfit{QStringLiteral("it was written for another file")};
    return Pending{*std::move(record), std::move(content)};
}

// Whether `file` (the target as it is now) is what the pending write read, with part of the write
// done over it: each piece the old one or the new one, the part beyond the old end the new content
// so far, the end cut off only once every piece is new.
bool holdsOnlyWhatWasReadAndWritten(const FileRead& file, const Pending& pending)
{
    const Record& record = pending.record;
    const QByteArray& content = pending.content;
    if (!file.after.exists)
        return record.oldSize < 0;
    const qint64 oldSize = std::max<qint64>(record.oldSize, 0);
    const qint64 common = std::min(oldSize, content.size());
    const qint64 size = file.bytes.size();
    if (size < common || size > std::max(oldSize, content.size()))
        return false;
    const QByteArrayView now(file.bytes);
    const QList<Piece> pieces = oldPieces(oldSize, content.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.start >= common) {
            // The old end, before the cut: old, or cut off once all else is new.
            if (size == common)
                return now == QByteArrayView(content);
            if (size != oldSize)
                return false;
            if (hashOf(now.sliced(piece.start, piece.size)) != record.oldHashes[i])
                return false;
            continue;
        }
        const QByteArrayView part = now.sliced(piece.start, piece.size);
        if (part != QByteArrayView(content).sliced(piece.start, piece.size) && hashOf(part) != record.oldHashes[i])
            return false;
    }
    if (size > oldSize)
        return now.sliced(oldSize) == QByteArrayView(content).sliced(oldSize, size - oldSize);
    return true;
}

// Puts `bytes` into `path` from `offset` on, piece by piece, keeping the lock alive in between (the
// backend checks it right before each piece, then that the file is still as `expected`). The
// file's stamp after the last piece.
std::optional<FileStamp> putPieces(FileSystem& fs, FileLock& lock, const QString& path, qint64 offset,
                                   const QByteArray& bytes, std::optional<FileStamp> expected)
{
    for (qint64 done = 0; done < bytes.size(); done += pieceSize) {
        lock.keepAlive();
        const FileStamp after = fs.writeAt(path, offset + done, bytes.mid(done, pieceSize), expected);
        if (expected)
            expected = after;
    }
    return expected;
}

// Step 3, the new content's part beyond `oldSize` (the file's length before) in place already.
void overwriteOldPart(FileSystem& fs, FileLock& lock, const QString& path, qint64 oldSize, const QByteArray& bytes,
                      const FileStamp& expected)
{
    const std::optional<FileStamp> now =
        putPieces(fs, lock, path, 0, bytes.left(std::min<qint64>(oldSize, bytes.size())), expected);
    if (bytes.size() < oldSize)
        fs.resize(path, bytes.size(), now);
}

// Steps 2 and 3 with the pending file complete: from here on the write is decided and only has to
// be carried out.
void overwrite(FileSystem& fs, FileLock& lock, const QString& path, const FileStamp& now, const QByteArray& bytes)
{
    std::optional<FileStamp> expected = now;
    if (bytes.size() > now.size)
        expected = putPieces(fs, lock, path, now.size, bytes.mid(now.size), expected);
    overwriteOldPart(fs, lock, path, now.size, bytes, *expected);
}

// Removes the pending file when it is this lock's: one made by another holder is not ours to drop.
void deleteOwnPending(FileSystem& fs, const QString& pending, const FileLock& lock)
{
    if (fs.readStart(pending, pendingMagic.size() + lock.token().size() + 1) == pendingMagic + lock.token() + ' ')
        fs.deleteFile(pending);
}

} // namespace

QString pendingPathFor(const QString& target)
{
    return helperPathFor(target, pendingSuffix);
}

void write(FileSystem& fs, FileLock& lock, const QString& path, const QByteArray& bytes, const ReadContent& old)
{
    const QString pending = pendingPathFor(path);
    const qint64 oldSize = old.stamp.exists ? old.bytes.size() : 0;
    const QByteArray header = headerOf(recordOf(lock, path, bytes, old), bytes.size());

    // Step 1. Until the pending file is complete nothing has happened: a failure is a plain one.
    // A pending file found now is a holder's that lost the lock: carried out later, it would put back
    // its old copy. Cleared before the last look at the lock, so that nothing slow (a search through
    // the folders, on a share that compares case) stands between that look and the pending file's
    // making: a holder stopped there past the stale time would make it after its lock was broken.
    if (fs.fileExists(pending))
        fs.deleteFile(pending);
    lock.confirm();
    // Held up since its read, the writer may find the file changed by the one who broke its lock.
    if (fs.stamp(path) != old.stamp)
        throw StoreError::failed(QStringLiteral("write"), fs.displayPath(path),
                                 QStringLiteral("another client changed it while this one was held up"));
    bool created = false;
    std::optional<FileStamp> expected = old.stamp;
    try {
        if (!fs.createExclusive(pending, header))
            throw StoreError::failed(QStringLiteral("write"), fs.displayPath(path),
                                     QStringLiteral("another client writes it without its lock"));
        created = true;
        putPieces(fs, lock, pending, header.size(), bytes, std::nullopt);
        writepause::at(writepause::Point::PendingComplete);
        if (!old.stamp.exists) {
            if (!fs.createExclusive(path, {}))
                throw StoreError::failed(QStringLiteral("write"), fs.displayPath(path),
                                         QStringLiteral("another client created it at the same time"));
            expected = fs.stamp(path);
        }
        // Step 2: claim the space.
        if (bytes.size() > oldSize)
            expected = putPieces(fs, lock, path, oldSize, bytes.mid(oldSize), expected);
    } catch (const StoreError& error) {
        // Take back what was done; when that cannot be done either, the pending file may be
        // complete and the next writer would carry the write out.
        if (!created)
            throw;
        try {
            // A lock taken over meanwhile: the file is no longer ours to touch, and its new holder
            // may have carried out our write from the pending file. Still ours, the file holds
            // what was read, and what this write put beyond its end (a part of it, when the
            // share filled up in the middle of a piece).
            lock.confirm();
            const FileStamp now = fs.stamp(path);
            if (old.stamp.exists && now.size != oldSize)
                fs.resize(path, oldSize);
            if (!old.stamp.exists && now.exists && now.size == 0)
                fs.deleteFile(path);
            deleteOwnPending(fs, pending, lock);
        } catch (const StoreError&) {
            throw StoreError::undecided(fs.displayPath(path), error);
        }
        throw;
    }

    // Step 3: decided; a failure from here on is completed by the next writer.
    try {
        overwriteOldPart(fs, lock, path, oldSize, bytes, *expected);
    } catch (const StoreError& error) {
        throw StoreError::undecided(fs.displayPath(path), error);
    }
    // Step 4. A pending file left behind now only repeats what the file holds.
    try {
        deleteOwnPending(fs, pending, lock);
    } catch (const StoreError&) {
    }
}

void finishInterrupted(FileSystem& fs, FileLock& lock, const QString& path)
{
    fs.removeLeftovers(path);
    const QString pending = pendingPathFor(path);
    if (!fs.fileExists(pending))
        return;
    const FileRead file = fs.readBetweenStamps(path, 0);
    const bool settled = file.before == file.after && file.bytes.size() == file.after.size;
    std::variant<Pending, Unfit> found = readPending(fs, pending, path, file.after.size);
    if (auto* unfit = std::get_if<Unfit>(&found)) {
        qWarning("Dropped \"%s\", left by a write that was cut off: %s.", qPrintable(fs.displayPath(pending)),
                 qPrintable(unfit->reason));
    } else if (!settled || !holdsOnlyWhatWasReadAndWritten(file, std::get<Pending>(found))) {
        qWarning("Dropped \"%s\", left by a write that was cut off: the file changed since that write read it.",
                 qPrintable(fs.displayPath(pending)));
    } else {
        // Its writer stopped after step 1: the file holds what it read, with part of the new
        // content over it or beyond its old end.
        const QByteArray& content = std::get<Pending>(found).content;
        FileStamp now = file.after;
        if (!now.exists) {
            fs.createExclusive(path, {});
            now = fs.stamp(path);
        }
        if (file.bytes != content)
            overwrite(fs, lock, path, now, content);
    }
    fs.deleteFile(pending);
}

} // namespace store::inplace
