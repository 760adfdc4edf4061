#include "store/SmbFileSystem.h"

#include "platform/KerberosTicket.h"
#include "store/SmbClientLibrary.h"
#include "store/StoreError.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>

namespace store {

namespace {

// libsmbclient crashes when two threads use it, even with a context each.
std::recursive_mutex& clientLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool isUsablePiece(const QString& piece)
{
    return !piece.isEmpty() && piece != "." && piece != ".." && !piece.contains('/') && !piece.contains(QChar(0));
}

bool isConnectionError(int error)
{
    switch (error) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
    case ENOTCONN:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ENETRESET:
    case EIO:
    // libsmbclient reports some calls on a connection that has just died as out of memory.
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

// The server itself cannot be reached: logging in another way would only fail again.
bool isUnreachable(int error)
{
    switch (error) {
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
        return true;
    default:
        return false;
    }
}

// Kerberos needs the machine's own name: libsmbclient does not try it with an address ("192.0.2.7",
// "fd00::2") or "localhost".
bool takesNoTicket(const QString& machine)
{
    static const QRegularExpression ipv4(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    return machine.contains(':') || ipv4.match(machine).hasMatch() ||
           machine.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QString reasonOf(int error, int timeoutMs)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("it does not exist");
    case EEXIST:
        return QStringLiteral("it exists already");
    case EACCES:
    case EPERM:
        return QStringLiteral("access is denied");
    case EISDIR:
        return QStringLiteral("a folder has that name");
    case EINVAL:
        // What the library makes of a status it has no other word for: a name the share refuses,
        // but as often a request on a connection that was just lost (the server restarted).
        return QStringLiteral("the share refused the request (the connection may have been lost)");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("the file is in use");
    case ENOSPC:
        return QStringLiteral("the share is full");
    case ELIBACC:
        return QStringLiteral("the SMB client library (libsmbclient.so.0) cannot be loaded");
    case ETIMEDOUT:
        return QStringLiteral("the share did not answer within %1 seconds").arg((timeoutMs + 999) / 1000);
    default:
        if (isConnectionError(error))
            return QStringLiteral("the share cannot be reached");
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

void copyInto(char* out, int size, const QString& text)
{
    if (size <= 0)
        return;
    const QByteArray bytes = text.toUtf8();
    const int length = std::min<int>(size - 1, bytes.size());
    std::memcpy(out, bytes.constData(), length);
    out[length] = '\0';
}

// Called by libsmbclient for every connection: the share's user, or the anonymous login ("", "").
void authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize, char* user,
                  int userSize, char* password, int passwordSize)
{
    const auto* credentials =
        static_cast<const std::optional<SmbCredentials>*>(smbClient().smbc_getOptionUserData(context));
    const SmbCredentials given = credentials && *credentials ? **credentials : SmbCredentials{};
    if (!given.domain.isEmpty())
        copyInto(workgroup, workgroupSize, given.domain);
    copyInto(user, userSize, given.user);
    copyInto(password, passwordSize, given.password);
}

} // namespace

std::optional<SmbCredentials> SmbLogins::known(const QString& shareKey, const QString& machine)
{
    const auto found = given_.find(shareKey);
    if (found != given_.end())
        return *found;
    std::optional<SmbCredentials> remembered = keyring_ && !refusedFromKeyring_.contains(shareKey)
                                                   ? keyring_->load(shareKey)
                                                   : std::nullopt;
    if (remembered) {
        remembered->remember = true;
        given_.insert(shareKey, *remembered);
        return remembered;
    }
    if (refusedTicket_.contains(shareKey) || takesNoTicket(machine))
        return std::nullopt;
    const std::optional<QString> holder = platform::kerberosTicketHolder();
    if (!holder)
        return std::nullopt;
    SmbCredentials ticket;
    ticket.user = *holder;
    ticket.ticket = true;
    return ticket;
}

void SmbLogins::ticketRefused(const QString& shareKey)
{
    refusedTicket_.insert(shareKey, true);
}

std::optional<SmbCredentials> SmbLogins::ask(const QString& shareKey, const QString& shareText)
{
    if (!prompt_ || asking_ || declined_.contains(shareKey))
        return std::nullopt;
    asking_ = true;
    std::optional<SmbCredentials> answer;
    try {
        answer = prompt_(shareText);
    } catch (...) {
        asking_ = false;
        throw;
    }
    asking_ = false;
    if (answer)
        given_.insert(shareKey, *answer);
    else
        declined_.insert(shareKey, true);
    return answer;
}

void SmbLogins::accepted(const QString& shareKey)
{
    const auto found = given_.find(shareKey);
    if (!keyring_ || found == given_.end())
        return;
    if (found->remember)
        keyring_->save(shareKey, *found);
    else
        keyring_->forget(shareKey);
}

void SmbLogins::refused(const QString& shareKey)
{
    const auto found = given_.find(shareKey);
    if (found != given_.end() && found->remember)
        refusedFromKeyring_.insert(shareKey, true);
    given_.remove(shareKey);
}

SmbFileSystem::SmbFileSystem(const QString& machine, const QString& share, const QStringList& folders,
                             std::shared_ptr<SmbLogins> logins, Options options)
    : machine_(machine),
      share_(share),
      folders_(folders),
      shareKey_(shareKeyOf(machine, share, options)),
      logins_(std::move(logins)),
      options_(options)
{
}

SmbFileSystem::~SmbFileSystem()
{
    const std::lock_guard lock(clientLock());
    disconnect();
}

QString SmbFileSystem::urlOf(const QString& machine, const QString& share, const QStringList& pieces)
{
    QString url = QStringLiteral("smb://") + QString::fromLatin1(QUrl::toPercentEncoding(machine)) + '/' +
                  QString::fromLatin1(QUrl::toPercentEncoding(share));
    for (const QString& piece : pieces)
        url += '/' + QString::fromLatin1(QUrl::toPercentEncoding(piece));
    return url;
}

QString SmbFileSystem::shareKeyOf(const QString& machine, const QString& share, Options options)
{
    return QStringLiteral("%1:%2\\%3").arg(machine.toLower()).arg(options.port).arg(share.toLower());
}

SMBCCTX* SmbFileSystem::newContext(Options options, const std::optional<SmbCredentials>* login)
{
    if (!loadSmbClient(nullptr)) {
        errno = ELIBACC;
        return nullptr;
    }
    SMBCCTX* context = smbClient().smbc_new_context();
    if (!context) {
        errno = errno ? errno : ENOMEM;
        return nullptr;
    }
    smbClient().smbc_setDebug(context, 0);
    smbClient().smbc_setFunctionAuthDataWithContext(context, authenticate);
    smbClient().smbc_setOptionUserData(context, const_cast<std::optional<SmbCredentials>*>(login));
    // A refused name or password must be an error, never a quiet guest session.
    smbClient().smbc_setOptionNoAutoAnonymousLogin(context, true);
    smbClient().smbc_setOptionUseCCache(context, false);
    if (*login && (*login)->ticket) {
        // Given the ticket's holder and no password, libsmbclient takes the ticket from the
        // user's credential cache; it must not go on to try a password or guest in its place.
        smbClient().smbc_setOptionUseKerberos(context, true);
        smbClient().smbc_setOptionFallbackAfterKerberos(context, false);
    }
    smbClient().smbc_setTimeout(context, options.timeoutMs);
    smbClient().smbc_setPort(context, options.port);
    if (!smbClient().smbc_init_context(context)) {
        const int error = errno;
        smbClient().smbc_free_context(context, 0);
        errno = error;
        return nullptr;
    }
    return context;
}

QString SmbFileSystem::url(const QStringList& pieces) const
{
    return urlOf(machine_, share_, folders_ + pieces);
}

QString SmbFileSystem::displayPath(const QString& path) const
{
    QString root = QStringLiteral("\\\\") + machine_;
    if (options_.portInServerPath)
        root += ':' + QString::number(options_.port);
    root += '\\' + share_;
    for (const QString& folder : folders_)
        root += '\\' + folder;
    return root + (path.startsWith('\\') ? "" : "\\") + path;
}

std::optional<QStringList> SmbFileSystem::piecesOf(const QString& path) const
{
    QString rest = path;
    if (rest.startsWith('\\'))
        rest.remove(0, 1);
    if (rest.endsWith('\\'))
        rest.chop(1);
    if (rest.isEmpty())
        return QStringList{};
    const QStringList pieces = rest.split('\\');
    if (!std::all_of(pieces.begin(), pieces.end(), isUsablePiece))
        return std::nullopt;
    return pieces;
}

void SmbFileSystem::disconnect()
{
    if (context_)
        smbClient().smbc_free_context(context_, 1);
    context_ = nullptr;
    connected_ = false;
    broken_ = false;
    foldsCase_.reset();
}

void SmbFileSystem::fail(const QString& action, const QString& path, int error)
{
    // Let go of the connection at the next operation, not now: saying goodbye to a server that
    // does not answer takes another timeout, and the user should hear of the failure first.
    const QString reason = reasonOf(error, options_.timeoutMs);
    // A connection that may have died (see reasonOf()) is made anew at the next operation.
    if (error == EINVAL)
        broken_ = true;
    if (isConnectionError(error)) {
        broken_ = true;
        throw StoreError::unreachable(action, displayPath(path), reason);
    }
    throw StoreError::failed(action, displayPath(path), reason);
}

void SmbFileSystem::openContext(const QString& action, const QString& path)
{
    const bool ticket = credentials_ && credentials_->ticket;
    if (context_ && contextUsesTicket_ == ticket)
        return;
    disconnect();
    SMBCCTX* context = newContext(options_, &credentials_);
    if (!context)
        fail(action, path, errno);
    context_ = context;
    contextUsesTicket_ = ticket;
}

void SmbFileSystem::connect(const QString& action, const QString& path)
{
    if (broken_)
        disconnect();
    if (context_ && connected_)
        return;

    const QString refusedReason = QStringLiteral("the user name or password was not accepted");
    const QByteArray shareUrl = urlOf(machine_, share_, {}).toUtf8();
    struct stat info {};
    credentials_ = logins_->known(shareKey_, machine_);
    if (credentials_ && credentials_->ticket) {
        openContext(action, path);
        if (smbClient().smbc_getFunctionStat(context_)(context_, shareUrl.constData(), &info) == 0) {
            connected_ = true;
            return;
        }
        const int error = errno;
        if (isUnreachable(error))
            fail(action, path, error);
        // The share does not take the ticket (no domain, or no way to the domain's servers): on as
        // without one.
        logins_->ticketRefused(shareKey_);
        credentials_ = logins_->known(shareKey_, machine_);
    }
    openContext(action, path);

    // Guests first; a share that refuses them is asked for a name and password once.
    if (smbClient().smbc_getFunctionStat(context_)(context_, shareUrl.constData(), &info) == 0) {
        connected_ = true;
        return;
    }
    const int error = errno;
    if (error != EACCES && error != EPERM)
        fail(action, path, error);
    if (credentials_) {
        // A password remembered from an earlier run may have changed since: ask for the new one.
        const bool remembered = credentials_->remember;
        logins_->refused(shareKey_);
        credentials_.reset();
        if (!remembered)
            throw StoreError::failed(action, displayPath(path), refusedReason);
        smbClient().smbc_getFunctionPurgeCachedServers(context_)(context_);
    }
    credentials_ = logins_->ask(shareKey_, QStringLiteral("\\\\") + machine_ + '\\' + share_);
    if (!credentials_)
        throw StoreError::failed(action, displayPath(path), QStringLiteral("the share lets no guests in"));
    smbClient().smbc_getFunctionPurgeCachedServers(context_)(context_);
    if (smbClient().smbc_getFunctionStat(context_)(context_, shareUrl.constData(), &info) == 0) {
        connected_ = true;
        logins_->accepted(shareKey_);
        return;
    }
    const int again = errno;
    if (again != EACCES && again != EPERM)
        fail(action, path, again);
    logins_->refused(shareKey_);
    credentials_.reset();
    smbClient().smbc_getFunctionPurgeCachedServers(context_)(context_);
    throw StoreError::failed(action, displayPath(path), refusedReason);
}

std::optional<QStringList> SmbFileSystem::entriesOf(const char* folderUrl, bool filesOnly)
{
    SMBCFILE* dir = smbClient().smbc_getFunctionOpendir(context_)(context_, folderUrl);
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const smbc_dirent* entry = smbClient().smbc_getFunctionReaddir(context_)(context_, dir)) {
        // Through a pointer: the array overload would take the declared length of one.
        const char* raw = entry->name;
        const QString name = QString::fromUtf8(raw);
        if (name == "." || name == "..")
            continue;
        if (!filesOnly || entry->smbc_type == SMBC_FILE)
            names << name;
    }
    const int error = errno;
    smbClient().smbc_getFunctionClosedir(context_)(context_, dir);
    errno = error;
    return names;
}

bool SmbFileSystem::isListed(const QStringList& pieces)
{
    if (pieces.isEmpty())
        return false;
    const QByteArray folderUrl = url(pieces.mid(0, pieces.size() - 1)).toUtf8();
    const std::optional<QStringList> entries = entriesOf(folderUrl.constData(), false);
    return entries && entries->contains(pieces.last(), Qt::CaseInsensitive);
}

bool SmbFileSystem::foldsCase()
{
    if (foldsCase_)
        return *foldsCase_;
    const QByteArray folderUrl = url({}).toUtf8();
    const std::optional<QStringList> entries = entriesOf(folderUrl.constData(), false);
    if (!entries)
        return false;
    for (const QString& name : *entries) {
        QString other = name.toUpper();
        if (other == name)
            other = name.toLower();
        if (other == name || entries->contains(other))
            continue;
        struct stat info {};
        const QByteArray otherUrl = url({other}).toUtf8();
        if (smbClient().smbc_getFunctionStat(context_)(context_, otherUrl.constData(), &info) == 0)
            foldsCase_ = true;
        else if (errno == ENOENT || errno == ENOTDIR)
            foldsCase_ = false;
        else
            return false;  // not learnt this time
        return *foldsCase_;
    }
    return false;
}

QStringList SmbFileSystem::spelledOnShare(const QStringList& pieces)
{
    QStringList spelled;
    bool folderFound = true;
    for (const QString& piece : pieces) {
        QString match = piece;
        const QByteArray folderUrl = url(spelled).toUtf8();
        const std::optional<QStringList> entries = folderFound ? entriesOf(folderUrl.constData(), false) : std::nullopt;
        folderFound = false;
        if (entries) {
            if (entries->contains(piece)) {
                folderFound = true;
            } else {
                for (const QString& entry : *entries) {
                    if (entry.compare(piece, Qt::CaseInsensitive) == 0) {
                        match = entry;
                        folderFound = true;
                        break;
                    }
                }
            }
        }
        spelled << match;
    }
    return spelled;
}

// One operation on one path of the share: connected, under the lock, with the pieces checked.
// `attempt` runs on the path as given and, when the share answers "not found" (a server that
// compares letter case), once more on the path as the share spells it.
class SmbFileSystem::Call {
public:
    Call(SmbFileSystem& fs, QString action, QString path)
        : fs_(fs), lock_(clientLock()), action_(std::move(action)), path_(std::move(path))
    {
        const auto pieces = fs_.piecesOf(path_);
        if (!pieces)
            fail(QStringLiteral("the name cannot be used for a file"));
        pieces_ = *pieces;
        fs_.connect(action_, path_);
    }

    SMBCCTX* context() const { return fs_.context_; }

    // 0, or the error of the last try. `used` gets the pieces of the last try.
    int attempt(const std::function<bool(const char* url)>& operation, QStringList* used = nullptr)
    {
        QStringList pieces = pieces_;
        if (used)
            *used = pieces;
        errno = 0;
        if (operation(fs_.url(pieces).toUtf8().constData()))
            return 0;
        int error = errno;
        if ((error == ENOENT || error == ENOTDIR) && !fs_.foldsCase()) {
            const QStringList spelled = fs_.spelledOnShare(pieces);
            if (spelled != pieces) {
                pieces = spelled;
                errno = 0;
                error = operation(fs_.url(pieces).toUtf8().constData()) ? 0 : errno;
            }
        }
        if (used)
            *used = pieces;
        return error;
    }

    [[noreturn]] void fail(int error) { fs_.fail(action_, path_, error); }
    [[noreturn]] void fail(const QString& reason)
    {
        throw StoreError::failed(action_, fs_.displayPath(path_), reason);
    }

    QString url(const QStringList& pieces) const { return fs_.url(pieces); }

private:
    SmbFileSystem& fs_;
    std::lock_guard<std::recursive_mutex> lock_;
    QString action_;
    QString path_;
    QStringList pieces_;
};

namespace {

FileStamp stampOf(const struct stat& info)
{
    FileStamp result;
    result.exists = S_ISREG(info.st_mode);
    if (result.exists) {
        result.size = info.st_size;
        result.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return result;
}

} // namespace

FileStamp SmbFileSystem::stamp(const QString& path)
{
    if (!piecesOf(path))
        return {};
    Call call(*this, QStringLiteral("look at"), path);
    struct stat info {};
    const int error = call.attempt([&](const char* url) {
        return smbClient().smbc_getFunctionStat(call.context())(call.context(), url, &info) == 0;
    });
    // EINVAL: a name the share refuses, or a file another client is deleting right now.
    if (error == ENOENT || error == ENOTDIR || error == EINVAL)
        return {};
    if (error)
        call.fail(error);
    return stampOf(info);
}

bool SmbFileSystem::fileExists(const QString& path)
{
    return stamp(path).exists;
}

bool SmbFileSystem::folderExists(const QString& path)
{
    if (!piecesOf(path))
        return false;
    Call call(*this, QStringLiteral("look at"), path);
    struct stat info {};
    const int error = call.attempt([&](const char* url) {
        return smbClient().smbc_getFunctionStat(call.context())(call.context(), url, &info) == 0;
    });
    if (error == ENOENT || error == ENOTDIR || error == EINVAL)
        return false;
    if (error)
        call.fail(error);
    return S_ISDIR(info.st_mode);
}

void SmbFileSystem::createFolder(const QString& path)
{
    Call call(*this, QStringLiteral("create the folder"), path);
    const int error = call.attempt([&](const char* url) {
        return smbClient().smbc_getFunctionMkdir(call.context())(call.context(), url, 0777) == 0;
    });
    if (error == ENOENT)
        call.fail(QStringLiteral("its parent folder does not exist"));
    if (error)
        call.fail(error);
}

SMBCFILE* SmbFileSystem::openForReading(Call& call)
{
    SMBCFILE* file = nullptr;
    const int error = call.attempt([&](const char* url) {
        file = smbClient().smbc_getFunctionOpen(call.context())(call.context(), url, O_RDONLY, 0);
        return file != nullptr;
    });
    // EINVAL: as for a stamp, a file another client is deleting right now.
    if (error == ENOENT || error == ENOTDIR || error == EINVAL)
        return nullptr;
    if (error)
        call.fail(error);
    return file;
}

QByteArray SmbFileSystem::readOpen(Call& call, SMBCFILE* file, qint64 maxBytes)
{
    // A piece this large still goes in one request to servers that allow large reads, and keeps
    // the lock of a writer that reads a big file alive between pieces.
    constexpr qint64 piece = 1024 * 1024;
    QByteArray bytes;
    for (;;) {
        const qint64 wanted = maxBytes < 0 ? piece : std::min(piece, maxBytes - bytes.size());
        if (wanted <= 0)
            break;
        const qsizetype had = bytes.size();
        bytes.resize(had + wanted);
        const ssize_t got =
            smbClient().smbc_getFunctionRead(call.context())(call.context(), file, bytes.data() + had, size_t(wanted));
        if (got < 0) {
            const int readError = errno;
            closeFile(call, file);
            call.fail(readError);
        }
        bytes.resize(had + got);
        if (got == 0)
            break;
        try {
            watch();
        } catch (const StoreError&) {
            closeFile(call, file);
            throw;
        }
    }
    // Room asked for a whole piece is given back: a small file kept for long holds no more.
    bytes.squeeze();
    return bytes;
}

void SmbFileSystem::closeFile(Call& call, SMBCFILE* file)
{
    smbClient().smbc_getFunctionClose(call.context())(call.context(), file);
}

FileStamp SmbFileSystem::stampOpen(Call& call, SMBCFILE* file)
{
    struct stat info {};
    if (smbClient().smbc_getFunctionFstat(call.context())(call.context(), file, &info) != 0) {
        const int error = errno;
        closeFile(call, file);
        call.fail(error);
    }
    return stampOf(info);
}

QByteArray SmbFileSystem::readAll(const QString& path)
{
    return readStart(path, -1);
}

QByteArray SmbFileSystem::readStart(const QString& path, qint64 maxBytes)
{
    Call call(*this, QStringLiteral("read"), path);
    SMBCFILE* file = openForReading(call);
    if (!file)
        call.fail(QStringLiteral("the file does not exist"));
    const QByteArray bytes = readOpen(call, file, maxBytes);
    closeFile(call, file);
    return bytes;
}

FileRead SmbFileSystem::readBetweenStamps(const QString& path, qint64 leaveOut)
{
    // Through one opening: a look at the handle costs one request, a look by name three.
    FileRead read;
    if (!piecesOf(path))
        return read;
    Call call(*this, QStringLiteral("read"), path);
    SMBCFILE* file = openForReading(call);
    if (!file)
        return read;
    read.before = stampOpen(call, file);
    if (read.before.exists) {
        // As much as the stamp says: asking past the end would cost one more request, and a file
        // that grew meanwhile shows in its second stamp.
        read.bytes = readOpen(call, file, sizeLeavingOut(read.before.size, leaveOut));
        read.after = stampOpen(call, file);
    }
    closeFile(call, file);
    return read;
}

namespace {

// Writes all of `bytes` at the position of an open file. 0, or the error.
int writeAll(SMBCCTX* context, SMBCFILE* file, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put =
            smbClient().smbc_getFunctionWrite(context)(context, file, bytes.constData() + written,
                                                       size_t(bytes.size() - written));
        if (put <= 0)
            return put < 0 && errno ? errno : EIO;
        written += put;
    }
    return 0;
}

// Writes all of `bytes` from the start of an open file and cuts it there. 0, or the error.
int writeWhole(SMBCCTX* context, SMBCFILE* file, const QByteArray& bytes)
{
    if (const int error = writeAll(context, file, bytes))
        return error;
    if (smbClient().smbc_getFunctionFtruncate(context)(context, file, bytes.size()) != 0)
        return errno ? errno : EIO;
    return 0;
}

} // namespace

void SmbFileSystem::replace(const QString& path, const QByteArray& bytes)
{
    // In place: the file is opened without emptying it, overwritten from its start and then cut to
    // the new length. A file that only grows (a line put in front) is never seen empty, and a share
    // lost before the write leaves the old content whole.
    Call call(*this, QStringLiteral("write"), path);
    SMBCFILE* file = nullptr;
    QStringList found;
    int error = call.attempt(
        [&](const char* url) {
            file = smbClient().smbc_getFunctionOpen(call.context())(call.context(), url, O_WRONLY, 0);
            return file != nullptr;
        },
        &found);
    if (error == ENOENT) {
        const QByteArray url = call.url(found).toUtf8();
        file = smbClient().smbc_getFunctionOpen(call.context())(call.context(), url.constData(), O_WRONLY | O_CREAT,
                                                                0666);
        error = file ? 0 : errno;
        if (error == ENOENT || error == ENOTDIR)
            call.fail(QStringLiteral("its folder does not exist"));
    }
    if (error)
        call.fail(error);
    error = writeWhole(call.context(), file, bytes);
    const bool closed = smbClient().smbc_getFunctionClose(call.context())(call.context(), file) == 0;
    if (!error && !closed)
        error = errno ? errno : EIO;
    if (error)
        call.fail(error);
}

FileStamp SmbFileSystem::changeExisting(const QString& path, const std::optional<FileStamp>& expected,
                                        const std::function<int(SMBCCTX*, SMBCFILE*)>& change)
{
    Call call(*this, QStringLiteral("write"), path);
    // The last look at the lock before the file is opened: a writer held up there holds no handle,
    // which would keep others from the file. The look at the file's stamp through the handle,
    // right before the write, tells whether anybody changed it meanwhile.
    watch(true);
    SMBCFILE* file = nullptr;
    // Open for reading too: only so may the file's stamp be looked at through the handle.
    int error = call.attempt([&](const char* url) {
        file = smbClient().smbc_getFunctionOpen(call.context())(call.context(), url, O_RDWR, 0);
        return file != nullptr;
    });
    if (error == ENOENT || error == ENOTDIR)
        call.fail(QStringLiteral("the file does not exist"));
    if (error)
        call.fail(error);
    if (expected) {
        const FileStamp now = stampOpen(call, file);  // closes the file when it fails
        try {
            expectStamp(path, now, expected);
        } catch (const StoreError&) {
            closeFile(call, file);
            throw;
        }
    }
    error = change(call.context(), file);
    const bool closed = smbClient().smbc_getFunctionClose(call.context())(call.context(), file) == 0;
    if (!error && !closed)
        error = errno ? errno : EIO;
    if (error)
        call.fail(error);
    // Looked at once the file is closed: the server may set its time only then.
    return stamp(path);
}

FileStamp SmbFileSystem::writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                                 const std::optional<FileStamp>& expected)
{
    return changeExisting(path, expected, [&](SMBCCTX* context, SMBCFILE* file) {
        if (smbClient().smbc_getFunctionLseek(context)(context, file, offset, SEEK_SET) < 0)
            return errno ? errno : EIO;
        return writeAll(context, file, bytes);
    });
}

FileStamp SmbFileSystem::resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected)
{
    return changeExisting(path, expected, [&](SMBCCTX* context, SMBCFILE* file) {
        return smbClient().smbc_getFunctionFtruncate(context)(context, file, size) == 0 ? 0 : (errno ? errno : EIO);
    });
}

bool SmbFileSystem::createExclusive(const QString& path, const QByteArray& bytes)
{
    Call call(*this, QStringLiteral("create"), path);
    SMBCFILE* file = nullptr;
    QStringList used;
    int error = call.attempt(
        [&](const char* url) {
            file = smbClient().smbc_getFunctionOpen(call.context())(call.context(), url,
                                                                    O_WRONLY | O_CREAT | O_EXCL, 0666);
            return file != nullptr;
        },
        &used);
    // A file that another client is deleting right now still exists; the share says EINVAL for it,
    // as for a name it refuses, and only the folder's list tells the two apart.
    if (error == EEXIST || (error == EINVAL && isListed(used)))
        return false;
    if (error == ENOENT || error == ENOTDIR)
        call.fail(QStringLiteral("its folder does not exist"));
    if (error)
        call.fail(error);
    error = writeWhole(call.context(), file, bytes);
    const bool closed = smbClient().smbc_getFunctionClose(call.context())(call.context(), file) == 0;
    if (!error && !closed)
        error = errno ? errno : EIO;
    if (error) {
        const QByteArray url = call.url(used).toUtf8();
        smbClient().smbc_getFunctionUnlink(call.context())(call.context(), url.constData());
        call.fail(error);
    }
    return true;
}

void SmbFileSystem::deleteFile(const QString& path)
{
    Call call(*this, QStringLiteral("delete"), path);
    struct stat info {};
    const int error = call.attempt([&](const char* url) {
        // Only a file: a folder of that name is not what the caller means.
        if (smbClient().smbc_getFunctionStat(call.context())(call.context(), url, &info) != 0)
            return false;
        if (!S_ISREG(info.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return smbClient().smbc_getFunctionUnlink(call.context())(call.context(), url) == 0;
    });
    if (error == ENOENT || error == ENOTDIR)
        call.fail(QStringLiteral("the file does not exist"));
    if (error)
        call.fail(error);
}

QStringList SmbFileSystem::listFiles(const QString& folder)
{
    Call call(*this, QStringLiteral("list the folder"), folder);
    std::optional<QStringList> names;
    const int error = call.attempt([&](const char* url) {
        names = entriesOf(url, true);
        return names.has_value();
    });
    if (error == ENOENT || error == ENOTDIR)
        call.fail(QStringLiteral("the folder does not exist"));
    if (error)
        call.fail(error);
    names->sort();
    return *names;
}

} // namespace store
