#pragma once

#include "store/FileLock.h"
#include "store/FileSystem.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace store {

// Replacing a whole file where no replacement is atomic (a share, a mounted share), complete or not
// at all, and never over content the writer did not read. Under the file's lock:
//  1. the complete new content goes into a pending file beside it, with a record of the write: the
//     file it is for, the lock its writer held, the length of the content the writer read and a
//     hash of each piece of it as the overwrite goes, the new content's length and hash;
//  2. the file claims its new length first, by writing the part of the new content beyond its old
//     end (a full share fails here, and the file is cut back to its old length);
//  3. the file is overwritten in place, piece by piece from its start, and cut to its new length;
//  4. the pending file is removed.
// Right before each change of the file in steps 2 and 3 its stamp must still be the one the writer
// saw last (after its read, then after its own changes): a writer held up past the stale time of
// its lock, whose lock was broken meanwhile, finds the file changed and writes nothing more.
// Whoever next takes the lock and finds a complete pending file (its writer was killed or cut off
// after step 1) carries out steps 2-4 from it before anything else, but only while every piece of
// the file is still either the one its writer read or the new one it was putting there; any other
// pending file is dropped.
namespace inplace {

// What the writer read of the file it replaces: the stamp of a trusted read and its content.
struct ReadContent {
    FileStamp stamp;  // does not exist: there was no file
    QByteArray bytes;
};

// The pending file of `target`: one name for every letter-case form of the target.
QString pendingPathFor(const QString& target);

// Writes `bytes` as the whole content of `path`, which held `old` when it was read under `lock`.
// Throws StoreError with nothing changed, or StoreError::undecided() when it was cut off after the
// pending file was complete (the next writer may carry it out).
void write(FileSystem& fs, FileLock& lock, const QString& path, const QByteArray& bytes, const ReadContent& old);

// Run by whoever takes a file's lock, before anything else: removes what a killed writer left beside
// the file (FileSystem::removeLeftovers), then completes a write that was cut off, or drops its
// pending file when that was never complete or does not belong to the file as it is now (a warning
// says why).
void finishInterrupted(FileSystem& fs, FileLock& lock, const QString& path);

} // namespace inplace

} // namespace store
