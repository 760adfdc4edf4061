#include "store/Backends.h"

#include "store/LocalFileSystem.h"
#include "store/StoreError.h"

namespace store {

Backends::Backends() : opener_(&Backends::openDefault) {}

Backends::Backends(Opener opener) : opener_(std::move(opener)) {}

FileSystem& Backends::forServerPath(const QString& serverPath)
{
    auto found = open_.find(serverPath);
    if (found == open_.end())
        found = open_.insert(serverPath, std::shared_ptr<FileSystem>(opener_(serverPath)));
    return **found;
}

std::unique_ptr<FileSystem> Backends::openDefault(const QString& serverPath)
{
    const QString rootText = QStringLiteral("\\\\") + serverPath;
    if (serverPath.startsWith('/'))
        return std::make_unique<LocalFileSystem>(serverPath);
    return std::make_unique<UnreachableFileSystem>(rootText, QStringLiteral("the share cannot be reached"));
}

UnreachableFileSystem::UnreachableFileSystem(const QString& rootText, const QString& reason)
    : rootText_(rootText), reason_(reason)
{
}

QString UnreachableFileSystem::displayPath(const QString& path) const
{
    return rootText_ + (path.startsWith('\\') ? "" : "\\") + path;
}

void UnreachableFileSystem::fail(const QString& action, const QString& path) const
{
    throw StoreError::failed(action, displayPath(path), reason_);
}

void UnreachableFileSystem::createFolder(const QString& path) { fail(QStringLiteral("create the folder"), path); }
QByteArray UnreachableFileSystem::readAll(const QString& path) { fail(QStringLiteral("read"), path); }
void UnreachableFileSystem::replace(const QString& path, const QByteArray&) { fail(QStringLiteral("write"), path); }
bool UnreachableFileSystem::createExclusive(const QString& path, const QByteArray&) { fail(QStringLiteral("create"), path); }
void UnreachableFileSystem::deleteFile(const QString& path) { fail(QStringLiteral("delete"), path); }
QStringList UnreachableFileSystem::listFiles(const QString& folder) { fail(QStringLiteral("list the folder"), folder); }

} // namespace store
