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
        read.bytes = read.before.size > leaveOut && leaveOut > 0 ? readStart(path, read.before.size - leaveOut)
                                                                 : readAll(path);
    } catch (const StoreError&) {
        // Deleted while read: a missing file, not a failure.
        read.after = stamp(path);
        if (!read.after.exists)
            return read;
        throw;
    }
    read.after = stamp(path);
    return read;
}

} // namespace store
