/*
 * Turns a typed server path into the form it is stored in, works out where a stored path leads (a
 * local folder, a mounted share, a network share at an optional port, or nowhere), and opens the
 * backend for that place. Backends keeps one backend per distinct server path, made by its opener;
 * the default opener resolves with this object's mounts, logins and SMB options. reach() does the
 * same resolution without opening anything. A path that leads nowhere gets an
 * UnreachableFileSystem, whose every failing operation throws a StoreError that names the path and
 * the reason.
 */
#include "store/Backends.h"

#include "store/LocalFileSystem.h"
#include "store/StoreError.h"

#include <QUrl>

namespace store {

QString storedServerPath(const QString& typed)
{
    QString path = typed.trimmed();
    // Returned before any chopping, so a local folder keeps a trailing "/" and only its blanks are
    // trimmed.
    if (path.startsWith('/'))
        return path;
    static const QString smbScheme = QStringLiteral("smb://");
    if (path.startsWith(smbScheme, Qt::CaseInsensitive)) {
        // Each piece is decoded on its own after the split, so an escaped "%2F" stays inside its
        // piece and does not make a new separator.
        QStringList pieces = path.mid(smbScheme.size()).split('/');
        for (QString& piece : pieces)
            piece = QUrl::fromPercentEncoding(piece.toUtf8());
        path = pieces.join('\\');
    } else {
        // "\\host\share\" loses both leading backslashes here, and its trailing one below, giving
        // "host\share".
        while (path.startsWith('\\'))
            path.remove(0, 1);
    }
    while (path.endsWith('\\'))
        path.chop(1);
    return path;
}

// The lambda captures this, so each open reads the mounts, logins and options as they are at that
// moment, including test settings made after construction. Paths already cached are not reopened.
Backends::Backends()
    : opener_([this](const QString& serverPath) { return open(serverPath, mounts_, logins_, smbOptions_); })
{
}

Backends::Backends(Opener opener) : opener_(std::move(opener)) {}

FileSystem& Backends::forServerPath(const QString& serverPath)
{
    // Keyed by the exact text, so "host\share" and "HOST\share" get two separate backends.
    auto found = open_.find(serverPath);
    if (found == open_.end())
        found = open_.insert(serverPath, std::shared_ptr<FileSystem>(opener_(serverPath)));
    return **found;
}

void Backends::setCredentialsPrompt(SmbCredentialsPrompt prompt)
{
    logins_->setPrompt(std::move(prompt));
}

RootPlace Backends::locate(const QString& serverPath, const platform::MountSources& mounts)
{
    RootPlace place;
    if (serverPath.startsWith('/')) {
        place.kind = RootPlace::Kind::LocalFolder;
        place.folder = serverPath;
        return place;
    }
    const QStringList pieces = serverPath.split('\\');
    // "host" alone has one piece. A leading "\\" gives empty first pieces, and so does a doubled
    // separator. Each of these leads nowhere.
    if (pieces.size() < 2 || pieces.contains(QString()))
        return place;
    place.machine = pieces[0];
    place.share = pieces[1];
    place.folders = pieces.mid(2);
    // "machine:port" (a machine name or IPv4 address: one colon).
    const qsizetype colon = place.machine.indexOf(':');
    // Exactly one colon is required, so a machine name with several colons keeps them all and gets
    // no port. "host:445" gives port 445 on "host", while "host:0", "host:x" and ":445" all give
    // an empty place, which leads nowhere.
    if (colon >= 0 && place.machine.count(':') == 1) {
        bool isNumber = false;
        const uint port = place.machine.mid(colon + 1).toUInt(&isNumber);
        if (!isNumber || port == 0 || port > 65535 || colon == 0)
            return RootPlace{};
        place.port = quint16(port);
        place.machine.truncate(colon);
        place.kind = RootPlace::Kind::Share;  // a mount does not say which port it reached
        return place;
    }
    if (auto folder = platform::mountedFolder(place.machine, place.share, place.folders, mounts)) {
        place.kind = RootPlace::Kind::MountedShare;
        place.folder = *folder;
    } else {
        place.kind = RootPlace::Kind::Share;
    }
    return place;
}

SmbFileSystem::Options Backends::smbOptionsFor(const RootPlace& place, SmbFileSystem::Options options)
{
    // A port of 0 means the standard port, so the given options are returned unchanged.
    if (place.port != 0) {
        options.port = place.port;
        options.portInServerPath = true;
    }
    return options;
}

RootReach Backends::reach(const QString& serverPath)
{
    const RootPlace place = locate(serverPath, mounts_);
    RootReach reach{place, smbOptionsFor(place, smbOptions_), std::nullopt, mounts_.fileSystemType};
    // Only a share has a machine; a local folder gets no login.
    if (!place.machine.isEmpty())
        reach.login =
            logins_->known(SmbFileSystem::shareKeyOf(place.machine, place.share, reach.smbOptions), place.machine);
    return reach;
}

std::unique_ptr<FileSystem> Backends::openDefault(const QString& serverPath)
{
    // A fresh SmbLogins each time: nothing is remembered from another Backends and nobody is
    // asked.
    return open(serverPath, platform::MountSources::system(), std::make_shared<SmbLogins>(), {});
}

std::unique_ptr<FileSystem> Backends::open(const QString& serverPath, const platform::MountSources& mounts,
                                           const std::shared_ptr<SmbLogins>& logins, SmbFileSystem::Options smbOptions)
{
    const RootPlace place = locate(serverPath, mounts);
    switch (place.kind) {
    case RootPlace::Kind::LocalFolder:
        return std::make_unique<LocalFileSystem>(place.folder);
    case RootPlace::Kind::MountedShare:
        // A rename over a file on a share is not atomic for every client: write in place there.
        return std::make_unique<LocalFileSystem>(place.folder, LocalFileSystem::Replacement::InPlace);
    case RootPlace::Kind::Share:
        return std::make_unique<SmbFileSystem>(place.machine, place.share, place.folders, logins,
                                               smbOptionsFor(place, smbOptions));
    case RootPlace::Kind::Nowhere:
        break;
    }
    // The root text puts the two backslashes back in front of the server path, so messages show it
    // in the Windows form.
    return std::make_unique<UnreachableFileSystem>(QStringLiteral("\\\\") + serverPath,
                                                   QStringLiteral("the server path names no share, or a port "
                                                                  "that is no number from 1 to 65535"));
}

UnreachableFileSystem::UnreachableFileSystem(const QString& rootText, const QString& reason)
    : rootText_(rootText), reason_(reason)
{
}

QString UnreachableFileSystem::displayPath(const QString& path) const
{
    // Example: root "\\x" and path "a\b" give "\\x\a\b"; a path that already starts with "\" gets
    // no second one.
    return rootText_ + (path.startsWith('\\') ? "" : "\\") + path;
}

void UnreachableFileSystem::fail(const QString& action, const QString& path) const
{
    throw StoreError::failed(action, displayPath(path), reason_);
}

void UnreachableFileSystem::createFolder(const QString& path) { fail(QStringLiteral("create the folder"), path); }
// Because fail is [[noreturn]], these overrides need no return value.
QByteArray UnreachableFileSystem::readAll(const QString& path) { fail(QStringLiteral("read"), path); }
void UnreachableFileSystem::replace(const QString& path, const QByteArray&) { fail(QStringLiteral("write"), path); }
bool UnreachableFileSystem::createExclusive(const QString& path, const QByteArray&) { fail(QStringLiteral("create"), path); }
FileStamp UnreachableFileSystem::writeAt(const QString& path, qint64, const QByteArray&, const std::optional<FileStamp>&)
{
    fail(QStringLiteral("write"), path);
}
FileStamp UnreachableFileSystem::resize(const QString& path, qint64, const std::optional<FileStamp>&)
{
    fail(QStringLiteral("write"), path);
}
void UnreachableFileSystem::deleteFile(const QString& path) { fail(QStringLiteral("delete"), path); }
QStringList UnreachableFileSystem::listFiles(const QString& folder) { fail(QStringLiteral("list the folder"), folder); }

} // namespace store
