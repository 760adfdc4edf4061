#pragma once

#include "store/FileLock.h"
#include "store/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace store {

// Replacing a whole file where no replacement is atomic (a share, a mounted share), complete or not
// at all. Under the file's lock:
//  1. the complete new content goes into a pending file beside it, self-checking (its length and a
//     hash in front), so that a half-written one is recognised and dropped;
//  2. the file claims its new length first, by writing the part of the new content beyond its old
//     end (a full share fails here, and the file is cut back to its old length);
//  3. the file is overwritten in place and cut to its new length;
//  4. the pending file is removed.
// Whoever next takes the lock and finds a complete pending file (its writer was killed or cut off
// after step 1) carries out steps 2-4 from it before anything else.
namespace inplace {

// The pending file of `target`: one name for every letter-case form of the target.
QString pendingPathFor(const QString& target);

// Writes `bytes` as the whole content of `path`, creating it when missing. Throws StoreError with
// nothing changed, or StoreError::undecided() when it was cut off after the pending file was
// complete and could not be taken back. `oldSize`: the file's length, when the caller has just read
// it whole under `lock` (else it is looked up).
void write(FileSystem& fs, FileLock& lock, const QString& path, const QByteArray& bytes,
           std::optional<qint64> oldSize = std::nullopt);

// Run by whoever takes a file's lock, before anything else: removes what a killed writer left beside
// the file (FileSystem::removeLeftovers), then completes a write that was cut off, or drops its
// pending file when that was never complete.
void finishInterrupted(FileSystem& fs, FileLock& lock, const QString& path);

// The pending file's bytes for `content`, and the content of a complete pending file.
QByteArray pendingBytes(const QByteArray& content);
std::optional<QByteArray> pendingContent(const QByteArray& stored);

} // namespace inplace

} // namespace store
