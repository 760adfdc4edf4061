/*
 * Shared helpers for every backend. One reads a file between two stamps so that a caller can tell
 * whether it changed during the read. The other refuses a write when the file's current stamp
 * differs from the one the caller expected.
 */
#include "store/FileSystem.h"

#include "store/StoreError.h"

namespace store {

FileRead FileSystem::readBetweenStamps(const QString& path, qint64 leaveOut)
{
    FileRead read;
    read.before = stamp(path);
    if (!read.before.exists)
        return read;
    try {
        // When sizeLeavingOut gives less than the whole size, only that many bytes from the start
        // are read; otherwise the whole file is read.
        const qint64 wanted = sizeLeavingOut(read.before.size, leaveOut);
        read.bytes = wanted < read.before.size ? readStart(path, wanted) : readAll(path);
    } catch (const StoreError&) {
        // Deleted while read: a missing file, not a failure.
        read.after = stamp(path);
        // The file vanished mid-read: the result is returned with the after stamp showing no file,
        // and no error is raised.
        if (!read.after.exists)
            return read;
        throw;
    }
    read.after = stamp(path);
    return read;
}

void FileSystem::expectStamp(const QString& path, const FileStamp& now, const std::optional<FileStamp>& expected) const
{
    // With no expected stamp, any current state is accepted.
    if (expected && now != *expected)
        throw StoreError::failed(QStringLiteral("write"), displayPath(path),
                                 QStringLiteral("another client changed it while this one was held up"));
}

} // namespace store
