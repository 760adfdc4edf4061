#include "store/LocalFileSystem.h"

#include "store/HelperFiles.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

std::filesystem::path nativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString reasonOf(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message().c_str());
}

// The pieces of a relative path; one leading and one trailing backslash are only separators.
QStringList piecesOf(QString path)
{
    if (path.startsWith('\\'))
        path.remove(0, 1);
    if (path.endsWith('\\'))
        path.chop(1);
    return path.split('\\');
}

bool isUsablePiece(const QString& piece)
{
    return !piece.isEmpty() && piece != "." && piece != ".." && !piece.contains('/') && !piece.contains(QChar(0));
}

QString joined(const QString& folder, const QString& name)
{
    return folder + (folder.endsWith('/') ? "" : "/") + name;
}

// What an entry is, the entry itself and not what a link in its place points to.
std::filesystem::file_type entryType(const QString& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(nativePath(path), error).type();
}

QString linkReason(const QString& entry)
{
    return QStringLiteral("\"%1\" is a symbolic link, and links inside the store are never followed").arg(entry);
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(-1); }
    void reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

} // namespace

LocalFileSystem::LocalFileSystem(const QString& rootFolder, Replacement replacement)
    : root_(rootFolder), replacement_(replacement)
{
    while (root_.size() > 1 && root_.endsWith('/'))
        root_.chop(1);
}

QString LocalFileSystem::displayPath(const QString& path) const
{
    const QStringList pieces = piecesOf(path);
    return root_ + (root_.endsWith('/') ? "" : "/") + pieces.join('/');
}

std::optional<QString> LocalFileSystem::resolve(const QString& path, const QString& action) const
{
    // The root is where the user's server path leads, through links of their choosing; below it
    // every entry is checked as itself and a link is refused.
    QString current = root_;
    bool parentFound = QFileInfo(current).isDir();
    for (const QString& piece : piecesOf(path)) {
        if (!isUsablePiece(piece))
            return std::nullopt;
        const QString exact = joined(current, piece);
        QString match = piece;
        if (parentFound && entryType(exact) == std::filesystem::file_type::not_found) {
            const QStringList entries = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& entry : entries) {
                if (entry.compare(piece, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
        }
        current = joined(current, match);
        const std::filesystem::file_type type = parentFound ? entryType(current) : std::filesystem::file_type::not_found;
        if (type == std::filesystem::file_type::symlink)
            throw StoreError::failed(action, displayPath(path), linkReason(current));
        parentFound = type == std::filesystem::file_type::directory;
    }
    return current;
}

QString LocalFileSystem::resolveOrThrow(const QString& path, const QString& action) const
{
    if (auto real = resolve(path, action))
        return *real;
    throw StoreError::failed(action, displayPath(path), QStringLiteral("the name cannot be used for a file"));
}

void LocalFileSystem::openNoFollow(QFile& file, const QString& path, const QString& real, int flags,
                                   QIODevice::OpenMode mode, const QString& action) const
{
    // Opened piece by piece, each folder and then the file refusing a link, so a link planted after
    // the path was resolved is not followed either.
    const QString relative = real.mid(root_.size());
    const QStringList pieces = relative.split('/', Qt::SkipEmptyParts);
    Descriptor folder(::open(QFile::encodeName(root_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString reached = root_;
    for (qsizetype i = 0; folder.get() >= 0 && i < pieces.size(); ++i) {
        reached = joined(reached, pieces[i]);
        const bool last = i + 1 == pieces.size();
        const int pieceFlags = last ? flags : O_RDONLY | O_DIRECTORY;
        Descriptor next(::openat(folder.get(), QFile::encodeName(pieces[i]).constData(),
                                 pieceFlags | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (next.get() < 0) {
            const int error = errno;
            if (error == ELOOP || (error == ENOTDIR && entryType(reached) == std::filesystem::file_type::symlink))
                throw StoreError::failed(action, displayPath(path), linkReason(reached));
            throw StoreError::failed(action, displayPath(path), QString::fromLocal8Bit(strerror(error)));
        }
        if (last) {
            if (!file.open(next.get(), mode, QFileDevice::AutoCloseHandle))
                throw StoreError::failed(action, displayPath(path), file.errorString());
            next.release();
            return;
        }
        folder.reset(next.release());
    }
    throw StoreError::failed(action, displayPath(path), QString::fromLocal8Bit(strerror(errno)));
}

bool LocalFileSystem::fileExists(const QString& path)
{
    const auto real = resolve(path, QStringLiteral("look for"));
    return real && QFileInfo(*real).isFile();
}

bool LocalFileSystem::folderExists(const QString& path)
{
    const auto real = resolve(path, QStringLiteral("look for"));
    return real && QFileInfo(*real).isDir();
}

void LocalFileSystem::createFolder(const QString& path)
{
    const QString real = resolveOrThrow(path, QStringLiteral("create the folder"));
    std::error_code error;
    if (!std::filesystem::create_directory(nativePath(real), error)) {
        const QString reason = error ? reasonOf(error) : QStringLiteral("it exists already");
        throw StoreError::failed(QStringLiteral("create the folder"), displayPath(path), reason);
    }
}

namespace {

// Seen by name or through an open file, a stamp is the same: the writer of a file compares the two.
FileStamp stampOf(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return {};
    return {.exists = true, .size = qint64(info.st_size),
            .modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

FileStamp stampOfOpen(const QFile& file)
{
    struct stat info {};
    return ::fstat(file.handle(), &info) == 0 ? stampOf(info) : FileStamp{};
}

} // namespace

FileStamp LocalFileSystem::stamp(const QString& path)
{
    const auto real = resolve(path, QStringLiteral("look at"));
    struct stat info {};
    if (!real || ::stat(nativePath(*real).c_str(), &info) != 0)
        return {};
    return stampOf(info);
}

QByteArray LocalFileSystem::readAll(const QString& path)
{
    return readUpTo(path, -1);
}

QByteArray LocalFileSystem::readStart(const QString& path, qint64 maxBytes)
{
    return readUpTo(path, maxBytes);
}

QByteArray LocalFileSystem::readUpTo(const QString& path, qint64 maxBytes)
{
    const QString action = QStringLiteral("read");
    const QString real = resolveOrThrow(path, action);
    if (!QFileInfo(real).isFile())
        throw StoreError::failed(action, displayPath(path), QStringLiteral("the file does not exist"));
    QFile file;
    openNoFollow(file, path, real, O_RDONLY, QIODevice::ReadOnly, action);
    QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        throw StoreError::failed(action, displayPath(path), file.errorString());
    return bytes;
}

namespace {

// Why an operation on `file` failed, in the system's own words: Qt says only "Unknown error" for
// some failures that the system explains.
QString failureOf(const QFileDevice& file, int error)
{
    const QString qtText = file.errorString();
    if (error != 0 && (qtText.isEmpty() || qtText.startsWith(QStringLiteral("Unknown error"))))
        return QString::fromLocal8Bit(std::strerror(error));
    return qtText;
}

// Writes all of `bytes` at the file's position; the error's text, or nothing.
std::optional<QString> writeAllOf(QFile& file, const QByteArray& bytes)
{
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush())
        return failureOf(file, errno);
    return std::nullopt;
}

// Closes the file; on a mounted share a write may fail only now. The error's text, or nothing.
std::optional<QString> closeOf(QFile& file)
{
    errno = 0;
    file.close();
    if (file.error() != QFileDevice::NoError)
        return failureOf(file, errno);
    return std::nullopt;
}

// Scratch copies written beside `fileName` (".Lobby.txt.<13 letters or digits>.parlo-tmp").
QString tempNameFor(const QString& fileName)
{
    return "." + fileName + "." + QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(13, '0') +
           tempSuffix;
}

bool isTempNameOf(const QString& name, const QString& fileName)
{
    const QString head = "." + fileName + ".";
    if (name.size() != head.size() + 13 + tempSuffix.size() || !name.startsWith(head, Qt::CaseInsensitive) ||
        !name.endsWith(tempSuffix, Qt::CaseInsensitive))
        return false;
    const QString middle = name.mid(head.size(), 13);
    return std::all_of(middle.begin(), middle.end(), [](QChar c) { return c.isDigit() || (c >= 'a' && c <= 'z'); });
}

} // namespace

void LocalFileSystem::replaceInPlace(const QString& path, const QString& real, const QByteArray& bytes)
{
    QFile file;
    openNoFollow(file, path, real, O_RDWR | O_CREAT, QIODevice::ReadWrite | QIODevice::Unbuffered,
                 QStringLiteral("write"));
    std::optional<QString> failure = writeAllOf(file, bytes);
    if (!failure && !file.resize(bytes.size()))
        failure = failureOf(file, errno);
    if (const auto closing = closeOf(file); !failure)
        failure = closing;
    if (failure)
        throw StoreError::failed(QStringLiteral("write"), displayPath(path), *failure);
}

void LocalFileSystem::removeLeftovers(const QString& path)
{
    // The caller holds the file's lock, so no writer is making a copy of it now; every copy there is
    // was left by a writer that was killed. Written in place or by renaming, the same folder may be
    // written both ways (by renaming on the machine that holds it).
    const std::optional<QString> real = resolve(path, QStringLiteral("write"));
    if (!real)
        return;
    const QFileInfo target(*real);
    for (const QString& name : target.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTempNameOf(name, target.fileName()))
            QFile::remove(target.dir().filePath(name));
    }
}

void LocalFileSystem::replace(const QString& path, const QByteArray& bytes)
{
    // The rename keeps the name the file already had, letter case included.
    const QString action = QStringLiteral("write");
    const QString real = resolveOrThrow(path, action);
    const QFileInfo target(real);
    if (!target.dir().exists())
        throw StoreError::failed(action, displayPath(path), QStringLiteral("its folder does not exist"));
    if (target.exists() && !target.isFile())
        throw StoreError::failed(action, displayPath(path), QStringLiteral("a folder has that name"));
    if (replacement_ == Replacement::InPlace)
        return replaceInPlace(path, real, bytes);

    const QString temp = target.dir().filePath(tempNameFor(target.fileName()));
    QFile file(temp);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw StoreError::failed(action, displayPath(path), failureOf(file, errno));
    std::optional<QString> failure;
    constexpr qsizetype chunkSize = 1024 * 1024;
    try {
        for (qsizetype done = 0; !failure && done < bytes.size(); done += chunkSize) {
            if (done > 0)
                watch();
            failure = writeAllOf(file, bytes.mid(done, chunkSize));
        }
    } catch (const StoreError&) {
        file.close();
        QFile::remove(temp);
        throw;
    }
    if (const auto closing = closeOf(file); !failure)
        failure = closing;
    if (failure) {
        QFile::remove(temp);
        throw StoreError::failed(action, displayPath(path), *failure);
    }
    if (target.exists())
        QFile::setPermissions(temp, QFile::permissions(real));
    try {
        watch(true);
    } catch (const StoreError&) {
        QFile::remove(temp);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(nativePath(temp), nativePath(real), error);
    if (error) {
        QFile::remove(temp);
        throw StoreError::failed(action, displayPath(path), reasonOf(error));
    }
}

void LocalFileSystem::openToChange(QFile& file, const QString& path, const QString& action) const
{
    const QString real = resolveOrThrow(path, action);
    if (!QFileInfo(real).isFile())
        throw StoreError::failed(action, displayPath(path), QStringLiteral("the file does not exist"));
    openNoFollow(file, path, real, O_RDWR, QIODevice::ReadWrite | QIODevice::Unbuffered, action);
}

FileStamp LocalFileSystem::changeExisting(const QString& path, const std::optional<FileStamp>& expected,
                                          const std::function<std::optional<QString>(QFile&)>& change)
{
    const QString action = QStringLiteral("write");
    QFile file;
    openToChange(file, path, action);
    // The last look at the lock, and then at the file, as close to the write as can be.
    watch(true);
    expectStamp(path, stampOfOpen(file), expected);
    std::optional<QString> failure = change(file);
    const FileStamp after = stampOfOpen(file);
    if (const auto closing = closeOf(file); !failure)
        failure = closing;
    if (failure)
        throw StoreError::failed(action, displayPath(path), *failure);
    return after;
}

FileStamp LocalFileSystem::writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                                   const std::optional<FileStamp>& expected)
{
    return changeExisting(path, expected, [&](QFile& file) -> std::optional<QString> {
        if (!file.seek(offset))
            return failureOf(file, errno);
        return writeAllOf(file, bytes);
    });
}

FileStamp LocalFileSystem::resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected)
{
    return changeExisting(path, expected, [&](QFile& file) -> std::optional<QString> {
        errno = 0;
        if (!file.resize(size))
            return failureOf(file, errno);
        return std::nullopt;
    });
}

bool LocalFileSystem::createExclusive(const QString& path, const QByteArray& bytes)
{
    const QString action = QStringLiteral("create");
    const QString real = resolveOrThrow(path, action);
    QFile file(real);
    for (int attempt = 1;; ++attempt) {
        if (QFileInfo::exists(real))
            return false;
        errno = 0;
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        const QString reason = failureOf(file, errno);
        if (QFileInfo::exists(real))
            return false;
        // It existed when the create was refused and was gone when looked at again: a lock released
        // in between. Only a refusal that stays is a failure.
        if (attempt == 5)
            throw StoreError::failed(action, displayPath(path), reason);
    }
    // A file whose content could not be written is not left behind: an empty lock would hold up
    // every writer until it went stale.
    std::optional<QString> failure = writeAllOf(file, bytes);
    if (const auto closing = closeOf(file); !failure)
        failure = closing;
    if (failure) {
        QFile::remove(real);
        throw StoreError::failed(action, displayPath(path), *failure);
    }
    return true;
}

void LocalFileSystem::deleteFile(const QString& path)
{
    const QString action = QStringLiteral("delete");
    const QString real = resolveOrThrow(path, action);
    if (!QFileInfo(real).isFile())
        throw StoreError::failed(action, displayPath(path), QStringLiteral("the file does not exist"));
    QFile file(real);
    if (!file.remove())
        throw StoreError::failed(action, displayPath(path), file.errorString());
}

QStringList LocalFileSystem::listFiles(const QString& folder)
{
    const QString action = QStringLiteral("list the folder");
    const QString real = resolveOrThrow(folder, action);
    if (!QFileInfo(real).isDir())
        throw StoreError::failed(action, displayPath(folder), QStringLiteral("the folder does not exist"));
    return QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
}

} // namespace store
