#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace store {

// What a file looked like at one moment. A read is trusted when the stamp before it and after it
// are equal and the bytes read are as many as the stamp says.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp&) const = default;
};

// How many bytes from its start a read leaves out the last `leaveOut` of, for a file of `size`:
// all of them when it holds no more than that.
inline qint64 sizeLeavingOut(qint64 size, qint64 leaveOut)
{
    return leaveOut > 0 && size > leaveOut ? size - leaveOut : size;
}

// What one look at a file saw: its stamp, then bytes from its start, then its stamp again. A
// missing file: `after` says it does not exist.
struct FileRead {
    FileStamp before;
    QByteArray bytes;
    FileStamp after;
};

// The file operations the program relies on, below one store root. Every `path` is relative to that
// root, pieces separated by backslashes as paths are composed ("\Chat\Rooms\Lobby.txt"; leading and
// trailing backslashes do not matter). Names are found whatever their letter case; new files and
// folders take the case given; a replaced file keeps the case of the name it already had.
// Every failure throws StoreError naming the file.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The path as the user knows it, for messages.
    virtual QString displayPath(const QString& path) const = 0;

    virtual bool fileExists(const QString& path) = 0;
    virtual bool folderExists(const QString& path) = 0;
    // Creates one folder whose parent exists.
    virtual void createFolder(const QString& path) = 0;
    virtual FileStamp stamp(const QString& path) = 0;
    // The whole file as stored, possibly empty.
    virtual QByteArray readAll(const QString& path) = 0;
    // At most the first `maxBytes` of the file.
    virtual QByteArray readStart(const QString& path, qint64 maxBytes) { return readAll(path).left(maxBytes); }
    // The file's bytes except its last `leaveOut` (all of them when it holds no more than that),
    // between two looks at its stamp; a backend that can takes all three through one opening.
    virtual FileRead readBetweenStamps(const QString& path, qint64 leaveOut);
    // Creates the file, or replaces the whole of an existing one, with exactly `bytes`.
    virtual void replace(const QString& path, const QByteArray& bytes) = 0;
    // Whether replace() lets every reader see the old file or the new one, and leaves the old one
    // whole when it fails (a rename on a local disk). Where it does not, the store writes in place
    // itself, keeping the new content beside the file until it is all there.
    virtual bool replacesAtomically() const { return false; }
    // Removes what a writer of `path` that was killed may have left beside it (its lock is held).
    virtual void removeLeftovers(const QString& path) { (void)path; }
    // Puts `bytes` into an existing file at `offset`, the rest left as it is; a file shorter than
    // `offset + bytes` grows. Never creates the file. Both check the lock right before they change
    // the file (see setWatch) and then, given `expected`, that the file's stamp is still that one:
    // a file somebody else changed meanwhile is left as it is (StoreError). Both give the file's
    // stamp after the change.
    virtual FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                              const std::optional<FileStamp>& expected = std::nullopt) = 0;
    // Cuts an existing file to `size` bytes.
    virtual FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected = std::nullopt) = 0;
    // Creates the file with `bytes` only if no file of that name exists; false when one does.
    // Atomic: of two clients racing, one wins.
    virtual bool createExclusive(const QString& path, const QByteArray& bytes) = 0;
    virtual void deleteFile(const QString& path) = 0;
    // Names, extension included, of the plain files in a folder.
    virtual QStringList listFiles(const QString& folder) = 0;

    // What the holder of a lock does while this backend works for it: called between the chunks
    // of a long read or write, to show the lock's holder is alive, and with `commit` right before a
    // write becomes visible, to check the lock is still its own. It may throw StoreError, which
    // stops the operation. A wrapper around another backend passes it on.
    using Watch = std::function<void(bool commit)>;
    virtual void setWatch(Watch watch) { watch_ = std::move(watch); }

protected:
    void watch(bool commit = false)
    {
        if (watch_)
            watch_(commit);
    }

    // Throws StoreError, naming `path`, unless the file's stamp `now` is `expected` (when given).
    void expectStamp(const QString& path, const FileStamp& now, const std::optional<FileStamp>& expected) const;

private:
    Watch watch_;
};

} // namespace store
