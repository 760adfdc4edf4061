#pragma once

#include "store/FileSystem.h"

#include <QFile>

#include <functional>
#include <optional>

namespace store {

// The store in a folder of this machine: a local folder, or a share the system has mounted.
// Lookups ignore letter case the way a Windows share does, even on file systems that do not.
class LocalFileSystem : public FileSystem {
public:
    // How a whole file is replaced. On a local disk the new content is written beside the file and
    // renamed over it, so readers see the old file or the new one and a failed write leaves the old
    // one whole. On a mounted share a rename over a file is not atomic for every client (one may see
    // the file missing), so there the store writes the file in place (see InPlaceWrite.h).
    enum class Replacement { Rename, InPlace };

    explicit LocalFileSystem(const QString& rootFolder, Replacement replacement = Replacement::Rename);

    QString displayPath(const QString& path) const override;
    bool fileExists(const QString& path) override;
    bool folderExists(const QString& path) override;
    void createFolder(const QString& path) override;
    FileStamp stamp(const QString& path) override;
    QByteArray readAll(const QString& path) override;
    QByteArray readStart(const QString& path, qint64 maxBytes) override;
    void replace(const QString& path, const QByteArray& bytes) override;
    void removeLeftovers(const QString& path) override;
    bool replacesAtomically() const override { return replacement_ == Replacement::Rename; }
    FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                      const std::optional<FileStamp>& expected = std::nullopt) override;
    FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected = std::nullopt) override;
    bool createExclusive(const QString& path, const QByteArray& bytes) override;
    void deleteFile(const QString& path) override;
    QStringList listFiles(const QString& folder) override;

    // The real path of `path`: each piece found exactly, else ignoring case; pieces not found are
    // kept as given. Nothing when a piece cannot name a file here ("", ".", "..", or with a "/").
    // A piece that is a symbolic link is never followed: StoreError for `action`, naming the link.
    std::optional<QString> resolve(const QString& path, const QString& action) const;

private:
    QString resolveOrThrow(const QString& path, const QString& action) const;
    // At most `maxBytes` from the start of the file; all of it when negative.
    QByteArray readUpTo(const QString& path, qint64 maxBytes);
    // Opens `real` (resolved from `path`) with open(2) `flags`, following no link below the root.
    void openNoFollow(QFile& file, const QString& path, const QString& real, int flags, QIODevice::OpenMode mode,
                      const QString& action) const;
    // Opens an existing file of the store to change it in place (throws when it is not there).
    void openToChange(QFile& file, const QString& path, const QString& action) const;
    // Opens an existing file, checks the lock and then `expected` (see writeAt), makes `change`
    // (which gives a failure's reason) and gives the file's stamp after it.
    FileStamp changeExisting(const QString& path, const std::optional<FileStamp>& expected,
                             const std::function<std::optional<QString>(QFile&)>& change);

    void replaceInPlace(const QString& path, const QString& real, const QByteArray& bytes);

    QString root_;
    Replacement replacement_;
};

} // namespace store
