#pragma once

#include "store/FileSystem.h"

namespace store {

// Serialises the clients of this program that rewrite one shared file: a lock file beside the
// target, taken with an exclusive create (atomic on a share as on a local folder) and held only for
// the read-then-rewrite. A lock that stays unchanged for `staleAfterMs` belongs to a client that
// died or lost the share and is broken. Clients that know no lock still read and write as before.
class FileLock {
public:
    struct Timing {
        int staleAfterMs = 4000;
        int giveUpAfterMs = 6000;
        int retryMs = 10;
    };

    // Waits for the lock; throws StoreError when it cannot be had in time.
    FileLock(FileSystem& fs, const QString& target, Timing timing);
    FileLock(FileSystem& fs, const QString& target) : FileLock(fs, target, Timing{}) {}
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The lock file that guards `target`; one name for every letter-case form of the target.
    static QString lockPathFor(const QString& target);

private:
    FileSystem& fs_;
    QString lockPath_;
};

} // namespace store
