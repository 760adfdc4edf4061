#pragma once

#include "store/Backends.h"
#include "store/FileLock.h"
#include "store/InPlaceWrite.h"
#include "store/Paths.h"
#include "store/StoreThread.h"
#include "store/Text.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace store {

// What a poll found.
enum class PollState {
    Read,      // the bytes are the whole file, read while nobody changed it
    Missing,   // no such file
    Unsettled  // changing while read, short, or empty where content must be: keep what is shown and
               // try at the next tick
};

struct Poll {
    PollState state = PollState::Missing;
    // The whole file, or for pollStart() its start.
    QByteArray bytes;
    // Read: the file's stamp before and after the read, which were equal; a later poll that finds
    // this stamp again finds these bytes.
    FileStamp stamp;
};

// Every file operation the screens make on the shared store, on composed paths. It applies the
// rules that keep clients on many machines from destroying one another's files:
//  - every write of a shared file happens under that file's lock (FileLock), checked right before
//    it writes; whoever takes the lock first completes a write to the file that was cut off;
//  - a write is complete or nothing: where no replacement is atomic, through InPlaceWrite.h. A
//    failure that may have taken effect says so (StoreError::isUndecided());
//  - a read that must keep old content (putting a line in front, removing an entry) is trusted
//    only when the file did not change while it was read; otherwise it is retried briefly and then
//    reported, with nothing written;
//  - an empty file is being written, unless the path says the file may be empty (StorePath) and it
//    stays empty and unchanged for the settle time: then it is read as empty;
//  - lists of folders never show the program's own lock and scratch files.
// Given a StoreThread, every operation runs there, whichever thread asks for it (see StoreThread);
// without one, on the caller's thread.
class Store {
public:
    struct Timing {
        int readAttempts = 20;   // for reads whose content must be there
        int readRetryMs = 25;
        // How long an empty file must stay empty and unchanged to count as empty rather than as
        // being written.
        int settleMs = 150;
        FileLock::Timing lock;
    };

    explicit Store(Backends& backends, text::Codec codec = text::Codec(platform::CodePage::system()));

    // How text is read from and written to the files of this store.
    const text::Codec& codec() const { return codec_; }
    void setTiming(Timing timing) { timing_ = timing; }

    // The thread that does the work from now on; none: the caller's. Set before the store is used.
    void setThread(StoreThread* thread) { thread_ = thread; }
    StoreThread* thread() const { return thread_; }
    // Runs `job` where the store works and then `done` on the thread of `context` (see
    // StoreThread::post); without a thread of its own, both at once.
    void post(std::function<void()> job, QObject* context, std::function<void()> done);

    // The path as the user knows it, for messages.
    QString display(const StorePath& path);

    bool fileExists(const StorePath& path);
    // Size and modification time: one look, without reading the content.
    FileStamp stamp(const StorePath& path);
    bool folderExists(const StorePath& path);
    void createFolder(const StorePath& path);

    // The whole file, which must hold something unless the path says it may be empty.
    QByteArray read(const StorePath& path);
    // One look at the file for a timer: never throws for a missing, empty or changing file.
    Poll poll(const StorePath& path);
    // The same, reading all but the file's last `leaveOut` bytes (all of them when it holds no
    // more): a reader that knows the end of the file need not read it again.
    Poll pollStart(const StorePath& path, qint64 leaveOut);

    // A writer is overwriting the file in place (see InPlaceWrite.h), or was cut off doing so: a
    // read may have found it half old and half new, though it did not change while read.
    bool beingOverwritten(const StorePath& path);
    // The file beside `path` that exists while it is being overwritten: its removal ends the write.
    static StorePath pendingFileOf(const StorePath& path);

    // Replaces the whole file (or creates it) with `bytes`.
    void write(const StorePath& path, const QByteArray& bytes);
    // Creates the file with `bytes` only when it does not exist yet; false when it does. `first`
    // runs in the same locked step, once the file is known to be missing and before it is created:
    // files that belong with it are in place before anybody can see it.
    bool writeNew(const StorePath& path, const QByteArray& bytes, const std::function<void()>& first = {});
    // Reads the whole file and replaces it with what `change` makes of it, as one step among
    // writers. The old content must be there; when it is not, nothing is written.
    void rewrite(const StorePath& path, const std::function<QByteArray(const QByteArray& old)>& change);
    // Puts `line` and one CR LF in front of the old content, which keeps its bytes.
    void putInFront(const StorePath& path, const QString& line);

    void deleteFile(const StorePath& path);

    // Names of the files in a folder, extension included, optionally only those ending in `suffix`
    // (ignoring case).
    QStringList listFiles(const StorePath& folder, const QString& suffix = {});

    // The backends' logins and connections change where the store works, so these two are asked
    // there too (see Backends::reach and Backends::askAgainForLogins).
    RootReach reach(const QString& serverPath);
    void askAgainForLogins();

private:
    // Runs one operation where the store works, and gives its result here.
    template <typename Work> auto run(Work&& work) -> decltype(work())
    {
        if (!thread_ || thread_->onWorker())
            return work();
        using Result = decltype(work());
        if constexpr (std::is_void_v<Result>) {
            thread_->call(work);
        } else {
            std::optional<Result> result;
            thread_->call([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    FileSystem& fs(const StorePath& path);
    // The whole file, read while nobody changed it (PollState::Read), or StoreError.
    Poll readTrusted(FileSystem& fs, const StorePath& path);
    void writeLocked(FileSystem& fs, FileLock& lock, const StorePath& path, const QByteArray& bytes,
                     std::optional<inplace::ReadContent> old = std::nullopt);

    Backends& backends_;
    text::Codec codec_;
    Timing timing_;
    StoreThread* thread_ = nullptr;
};

} // namespace store
