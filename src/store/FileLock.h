#pragma once

#include "store/FileSystem.h"

#include <QByteArray>
#include <QElapsedTimer>

namespace store {

// Serialises the clients of this program that rewrite one shared file: a lock file beside the
// target, taken with an exclusive create (atomic on a share as on a local folder) and held only for
// the read-then-rewrite. The lock names its holder (a random token, the machine, the process) and
// the holder rewrites it at least every `refreshMs` while it works, so a slow holder is never
// taken for a dead one: only a lock left unchanged (size and time) for `staleAfterMs`, measured on
// the waiter's own clock, is broken. Before it writes, the holder checks the lock is still its own,
// and it removes only its own. Clients that know no lock still read and write as before.
class FileLock {
public:
    struct Timing {
        int staleAfterMs = 10000;
        int giveUpAfterMs = 15000;
        int retryMs = 10;
        int refreshMs = 500;
    };

    // Waits for the lock; throws StoreError when it cannot be had in time. While the lock is
    // held, `fs` keeps it alive between the chunks of its work (FileSystem::setWatch).
    FileLock(FileSystem& fs, const QString& target, Timing timing);
    FileLock(FileSystem& fs, const QString& target) : FileLock(fs, target, Timing{}) {}
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Rewrites the lock when `refreshMs` have passed since it was last written; throws StoreError
    // when the lock is no longer this holder's.
    void keepAlive();
    // Throws StoreError, naming the target, when the lock is no longer this holder's.
    void confirm();

    // The random token that tells this holder's lock from any other.
    const QByteArray& token() const { return token_; }

    // The lock file that guards `target`; one name for every letter-case form of the target.
    static QString lockPathFor(const QString& target);

private:
    QByteArray content() const;
    // Why the lock could not be had, its file last seen as `lastSeen`: who holds it, as the lock
    // names its holder, or what is in its way.
    QString whyNotTaken(const FileStamp& lastSeen);
    bool isOurs();

    FileSystem& fs_;
    QString target_;
    QString lockPath_;
    Timing timing_;
    QByteArray token_;
    quint64 refreshes_ = 0;
    QElapsedTimer sinceRefresh_;
    bool inWatch_ = false;
};

} // namespace store
