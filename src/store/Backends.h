#pragma once

#include "store/FileSystem.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace store {

// Server path -> store root -> the backend that serves it. Each distinct server path is resolved
// once and its backend reused; the server path itself is never normalised.
//  - "/srv/chat" (a server path beginning with "/"): that local folder.
//  - "machine\share\rest": a share; served from its folder when the system has mounted it, and
//    otherwise unreachable until a network backend is configured through `setOpener`.
//  - anything else, such as a stored leading "\\": leads nowhere, so no Chat folder is found there.
class Backends {
public:
    using Opener = std::function<std::unique_ptr<FileSystem>(const QString& serverPath)>;

    Backends();
    // Tests and the network backend put their own way of opening a root in place.
    explicit Backends(Opener opener);

    FileSystem& forServerPath(const QString& serverPath);

    // The default way of opening a root, described above.
    static std::unique_ptr<FileSystem> openDefault(const QString& serverPath);

private:
    Opener opener_;
    QHash<QString, std::shared_ptr<FileSystem>> open_;
};

// A root that leads nowhere: no file or folder exists there, and every other operation fails with
// a message that says why.
class UnreachableFileSystem : public FileSystem {
public:
    UnreachableFileSystem(const QString& rootText, const QString& reason);

    QString displayPath(const QString& path) const override;
    bool fileExists(const QString&) override { return false; }
    bool folderExists(const QString&) override { return false; }
    void createFolder(const QString& path) override;
    FileStamp stamp(const QString&) override { return {}; }
    QByteArray readAll(const QString& path) override;
    void replace(const QString& path, const QByteArray&) override;
    bool createExclusive(const QString& path, const QByteArray&) override;
    void deleteFile(const QString& path) override;
    QStringList listFiles(const QString& folder) override;

private:
    [[noreturn]] void fail(const QString& action, const QString& path) const;

    QString rootText_;
    QString reason_;
};

} // namespace store
