#pragma once

#include "store/FileSystem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct _SMBCCTX;
struct _SMBCFILE;

namespace store {

struct SmbCredentials {
    QString user;
    QString domain;
    QString password;
};

// Asks the user for a name and password for a share that lets no guests in ("\\machine\share");
// nothing when the user declines.
using SmbCredentialsPrompt = std::function<std::optional<SmbCredentials>(const QString& shareText)>;

// The names and passwords of one run, per share, in memory only. A share is asked for once: the
// answer is kept while the share accepts it; a refused one is dropped, so the next operation asks
// again; a declined question is not asked again until forgetDeclined().
class SmbLogins {
public:
    void setPrompt(SmbCredentialsPrompt prompt) { prompt_ = std::move(prompt); }

    // What to log in to the share with: guest (nothing) until the share refuses guests.
    std::optional<SmbCredentials> known(const QString& shareKey) const;
    // Asks the user; nothing when there is nobody to ask or the user declines.
    std::optional<SmbCredentials> ask(const QString& shareKey, const QString& shareText);
    void refused(const QString& shareKey);
    // The user tries again: a share whose question was declined is asked once more.
    void forgetDeclined() { declined_.clear(); }

private:
    SmbCredentialsPrompt prompt_;
    QHash<QString, SmbCredentials> given_;
    QHash<QString, bool> declined_;
    bool asking_ = false;
};

// The store on a Windows or Samba share, without mounting it: \\machine\share\folders through
// libsmbclient. libsmbclient is not thread-safe, so every call of every instance goes through one
// lock. Files are replaced in place (renaming over a file is not atomic on a share: readers would
// see it missing; the store keeps such a write complete or undone, see InPlaceWrite.h); exclusive
// creation is atomic. Names are found whatever their letter case, also
// on servers that compare case.
class SmbFileSystem : public FileSystem {
public:
    struct Options {
        quint16 port = 0;        // 0: the standard port
        int timeoutMs = 5000;    // a share that does not answer fails within this time
    };

    SmbFileSystem(const QString& machine, const QString& share, const QStringList& folders,
                  std::shared_ptr<SmbLogins> logins, Options options);
    ~SmbFileSystem() override;

    SmbFileSystem(const SmbFileSystem&) = delete;
    SmbFileSystem& operator=(const SmbFileSystem&) = delete;

    QString displayPath(const QString& path) const override;
    bool fileExists(const QString& path) override;
    bool folderExists(const QString& path) override;
    void createFolder(const QString& path) override;
    FileStamp stamp(const QString& path) override;
    QByteArray readAll(const QString& path) override;
    void replace(const QString& path, const QByteArray& bytes) override;
    bool createExclusive(const QString& path, const QByteArray& bytes) override;
    void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) override;
    void resize(const QString& path, qint64 size) override;
    void deleteFile(const QString& path) override;
    QStringList listFiles(const QString& folder) override;

    // smb://machine/share/folders/pieces, every piece percent-encoded.
    static QString urlOf(const QString& machine, const QString& share, const QStringList& pieces);

private:
    class Call;
    friend class Call;

    // The pieces below the root; nothing when a piece cannot name a file.
    std::optional<QStringList> piecesOf(const QString& path) const;
    QString url(const QStringList& pieces) const;
    // The pieces as the share spells them: each found exactly, else ignoring case; pieces not
    // found are kept as given.
    QStringList spelledOnShare(const QStringList& pieces);
    // Whether the folder's list names the last piece (ignoring case).
    bool isListed(const QStringList& pieces);
    // The names in a folder; nothing (and errno set) when it cannot be listed.
    std::optional<QStringList> entriesOf(const char* folderUrl, bool filesOnly);

    // Opens an existing file for writing, lets `change` work on it (0, or the error) and closes it.
    void changeExisting(const QString& path, const std::function<int(_SMBCCTX*, struct _SMBCFILE*)>& change);

    void connect(const QString& action, const QString& path);
    void disconnect();
    [[noreturn]] void fail(const QString& action, const QString& path, int error);

    QString machine_;
    QString share_;
    QStringList folders_;
    QString shareKey_;
    std::shared_ptr<SmbLogins> logins_;
    Options options_;
    _SMBCCTX* context_ = nullptr;
    bool connected_ = false;
    bool broken_ = false;   // the connection failed; it is dropped at the next operation
    std::optional<SmbCredentials> credentials_;
};

} // namespace store
