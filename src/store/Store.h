#pragma once

#include "platform/CodePage.h"
#include "store/Backends.h"
#include "store/FileLock.h"
#include "store/Paths.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace store {

// What a poll found.
enum class PollState {
    Read,      // the bytes are the whole file, read while nobody changed it
    Missing,   // no such file
    Unsettled  // empty, short or changing while read: keep what is shown and try at the next tick
};

struct Poll {
    PollState state = PollState::Missing;
    QByteArray bytes;
};

// Every file operation the screens make on the shared store, on composed paths. It applies the
// rules that keep clients on many machines from destroying one another's files:
//  - every write of a shared file happens under that file's lock (FileLock), checked right before
//    it writes; whoever takes the lock first completes a write to the file that was cut off;
//  - a write is complete or nothing: where no replacement is atomic, through InPlaceWrite.h. A
//    failure that may have taken effect says so (StoreError::isUndecided());
//  - a read that must keep old content (putting a line in front, removing an entry) is trusted
//    only when the file did not change while it was read and is not empty; otherwise it is retried
//    briefly and then reported, with nothing written;
//  - lists of folders never show the program's own lock and scratch files.
class Store {
public:
    struct Timing {
        int readAttempts = 20;   // for reads whose content must be there
        int readRetryMs = 25;
        FileLock::Timing lock;
    };

    explicit Store(Backends& backends, const platform::CodePage& codePage = platform::CodePage::system());

    const platform::CodePage& codePage() const { return codePage_; }
    void setTiming(Timing timing) { timing_ = timing; }

    // The path as the user knows it, for messages.
    QString display(const StorePath& path);

    bool fileExists(const StorePath& path);
    bool folderExists(const StorePath& path);
    void createFolder(const StorePath& path);

    // The whole file, which must hold something.
    QByteArray read(const StorePath& path);
    // One look at the file for a timer: never throws for a missing, empty or changing file.
    Poll poll(const StorePath& path);

    // Replaces the whole file (or creates it) with `bytes`.
    void write(const StorePath& path, const QByteArray& bytes);
    // Creates the file with `bytes` only when it does not exist yet; false when it does.
    bool writeNew(const StorePath& path, const QByteArray& bytes);
    // Reads the whole file and replaces it with what `change` makes of it, as one step among
    // writers. The old content must be there; when it is not, nothing is written.
    void rewrite(const StorePath& path, const std::function<QByteArray(const QByteArray& old)>& change);
    // Puts `line` and one CR LF in front of the old content.
    void putInFront(const StorePath& path, const QString& line);

    void deleteFile(const StorePath& path);

    // Names of the files in a folder, extension included, optionally only those ending in `suffix`
    // (ignoring case).
    QStringList listFiles(const StorePath& folder, const QString& suffix = {});

private:
    FileSystem& fs(const StorePath& path);
    QByteArray readTrusted(FileSystem& fs, const StorePath& path);

    Backends& backends_;
    platform::CodePage codePage_;
    Timing timing_;
};

} // namespace store
