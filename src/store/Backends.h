#pragma once

#include "platform/Mounts.h"
#include "store/FileSystem.h"
#include "store/SmbFileSystem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace store {

// Where a server path leads, before anything is opened.
struct RootPlace {
    enum class Kind {
        LocalFolder,   // `folder` on this machine: the server path began with "/"
        MountedShare,  // `folder` on this machine, where the system has mounted the share
        Share,         // \\machine\share\folders through the network
        Nowhere        // a server path with an empty piece, such as a stored leading "\\", no share name,
                       // or a port that is no number from 1 to 65535
    };
    Kind kind = Kind::Nowhere;
    QString folder;
    QString machine;
    quint16 port = 0;  // "machine:port\share": a server on a port of its own; 0: the standard port
    QString share;
    QStringList folders;
};

// A server path as a user types it, in the form it is stored and then used as it is: the share form
// "machine\share\folders" as typed, and also the Windows form "\\machine\share\folders" and a file
// manager's "smb://machine/share/folders" (percent escapes decoded). A server on a port of its own
// is named "machine:port" in any of these forms. Separators at the end and
// blanks around the text are dropped; a local folder ("/srv/chat") is otherwise kept as typed.
QString storedServerPath(const QString& typed);

// How to reach the folders of a server path by a way of one's own, such as a watcher in another
// process: where the path leads with this run's mounts, and the options and login the store's own
// connections to its share use; and how to tell what file system a folder of this machine is on.
struct RootReach {
    RootPlace place;
    SmbFileSystem::Options smbOptions;
    std::optional<SmbCredentials> login;
    platform::FileSystemTypeLookup fileSystemType = platform::fileSystemTypeOf;
};

// Server path -> store root -> the backend that serves it. Each distinct server path is resolved
// once and its backend reused; the server path itself is never normalised.
//  - "/srv/chat" (a server path beginning with "/"): that local folder.
//  - "machine\share\rest": a share; served from its folder when the system has mounted it, and
//    otherwise through the network (SmbFileSystem at smb://machine/share/rest).
//  - "machine:port\share\rest": a share through the network, at that port.
//  - anything else, such as a stored leading "\\": leads nowhere, so no Chat folder is found there.
class Backends {
public:
    using Opener = std::function<std::unique_ptr<FileSystem>(const QString& serverPath)>;

    Backends();
    // Tests put their own way of opening a root in place.
    explicit Backends(Opener opener);
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    FileSystem& forServerPath(const QString& serverPath);

    // How the program asks for a name and password when a share lets no guests in. Asked once per
    // share; the answer is kept in memory for the run.
    void setCredentialsPrompt(SmbCredentialsPrompt prompt);
    // Where names and passwords the user asked to remember are kept between runs.
    void setKeyring(std::shared_ptr<SmbKeyring> keyring) { logins_->setKeyring(std::move(keyring)); }
    // The user tries again (a server path entered anew): shares whose question was declined are
    // asked once more.
    void askAgainForLogins() { logins_->forgetDeclined(); }

    // Tests reach a server on a port of their own, and a shorter timeout; the program uses the
    // standard port unless the server path names another.
    void setSmbOptionsForTests(SmbFileSystem::Options options) { smbOptions_ = options; }
    // Tests give a mounts file, a gvfs folder and a file system lookup of their own.
    void setMountSourcesForTests(const platform::MountSources& sources) { mounts_ = sources; }

    static RootPlace locate(const QString& serverPath, const platform::MountSources& mounts);
    // Where `serverPath` leads and with what its share is logged in to now (see RootReach).
    RootReach reach(const QString& serverPath);

    // The default way of opening a root, described above, with the system's mounts, the standard
    // port and nobody to ask for a password.
    static std::unique_ptr<FileSystem> openDefault(const QString& serverPath);

private:
    // The options for a share at `place`: its own port, when the server path names one.
    static SmbFileSystem::Options smbOptionsFor(const RootPlace& place, SmbFileSystem::Options options);
    static std::unique_ptr<FileSystem> open(const QString& serverPath, const platform::MountSources& mounts,
                                            const std::shared_ptr<SmbLogins>& logins,
                                            SmbFileSystem::Options smbOptions);

    Opener opener_;
    QHash<QString, std::shared_ptr<FileSystem>> open_;
    std::shared_ptr<SmbLogins> logins_ = std::make_shared<SmbLogins>();
    SmbFileSystem::Options smbOptions_;
    platform::MountSources mounts_ = platform::MountSources::system();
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
    FileStamp writeAt(const QString& path, qint64, const QByteArray&, const std::optional<FileStamp>&) override;
    FileStamp resize(const QString& path, qint64, const std::optional<FileStamp>&) override;
    void deleteFile(const QString& path) override;
    QStringList listFiles(const QString& folder) override;

private:
    [[noreturn]] void fail(const QString& action, const QString& path) const;

    QString rootText_;
    QString reason_;
};

} // namespace store
