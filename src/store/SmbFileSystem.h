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
    // Kept in the desktop's keyring for later runs (when typed), or taken from it (when known).
    bool remember = false;
    // The user's Kerberos ticket, held by `user`, instead of a password.
    bool ticket = false;
};

// Where names and passwords are remembered between runs: the desktop's keyring, never a file.
// Each call gives up quietly: a keyring that is missing or refuses only means asking again.
class SmbKeyring {
public:
    virtual ~SmbKeyring() = default;
    virtual std::optional<SmbCredentials> load(const QString& shareKey) = 0;
    virtual void save(const QString& shareKey, const SmbCredentials& credentials) = 0;
    virtual void forget(const QString& shareKey) = 0;
};

// Asks the user for a name and password for a share that lets no guests in ("\\machine\share");
// nothing when the user declines.
using SmbCredentialsPrompt = std::function<std::optional<SmbCredentials>(const QString& shareText)>;

// The names and passwords of one run, per share, in memory. A share is asked for once: the
// answer is kept while the share accepts it; a refused one is dropped, so the next operation asks
// again; a declined question is not asked again until forgetDeclined(). With a keyring, an answer
// the share accepted is remembered there when the user asked for it (and forgotten when not), and
// a remembered one is used before guest; a remembered one that the share refuses is asked anew.
// Without either, the user's Kerberos ticket is used before guest where there is one, until a
// share refuses it.
class SmbLogins {
public:
    void setPrompt(SmbCredentialsPrompt prompt) { prompt_ = std::move(prompt); }
    void setKeyring(std::shared_ptr<SmbKeyring> keyring) { keyring_ = std::move(keyring); }

    // What to log in to the share on `machine` with: what this run was given, else what the
    // keyring remembers, else the user's Kerberos ticket, else guest (nothing). The ticket only
    // where the machine is named: Kerberos cannot log in to an address or to localhost.
    std::optional<SmbCredentials> known(const QString& shareKey, const QString& machine);
    // Asks the user; nothing when there is nobody to ask or the user declines.
    std::optional<SmbCredentials> ask(const QString& shareKey, const QString& shareText);
    // The share let the user in with what known() or ask() gave.
    void accepted(const QString& shareKey);
    void refused(const QString& shareKey);
    // The share did not let the user in with the Kerberos ticket.
    void ticketRefused(const QString& shareKey);
    // The user tries again: a share whose question was declined is asked once more.
    void forgetDeclined() { declined_.clear(); }

private:
    SmbCredentialsPrompt prompt_;
    std::shared_ptr<SmbKeyring> keyring_;
    QHash<QString, bool> refusedFromKeyring_;  // not taken from the keyring again this run
    QHash<QString, bool> refusedTicket_;       // the ticket is not offered again this run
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
        bool portInServerPath = false;  // the user typed the port: messages name it too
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
    QByteArray readStart(const QString& path, qint64 maxBytes) override;
    FileRead readBetweenStamps(const QString& path, qint64 leaveOut) override;
    void replace(const QString& path, const QByteArray& bytes) override;
    bool createExclusive(const QString& path, const QByteArray& bytes) override;
    FileStamp writeAt(const QString& path, qint64 offset, const QByteArray& bytes,
                      const std::optional<FileStamp>& expected = std::nullopt) override;
    FileStamp resize(const QString& path, qint64 size, const std::optional<FileStamp>& expected = std::nullopt) override;
    void deleteFile(const QString& path) override;
    QStringList listFiles(const QString& folder) override;

    // smb://machine/share/folders/pieces, every piece percent-encoded.
    static QString urlOf(const QString& machine, const QString& share, const QStringList& pieces);
    // The key SmbLogins knows a share by.
    static QString shareKeyOf(const QString& machine, const QString& share, Options options);
    // A new libsmbclient context set up as every connection of the program is: the options' port
    // and timeout, logging in with `*login` (guest when it holds nothing; with the Kerberos ticket
    // alone when it says so), and never quietly as a guest when a name and password are refused. `login` must outlive the context. nullptr, with
    // errno set, when it cannot be made.
    static _SMBCCTX* newContext(Options options, const std::optional<SmbCredentials>* login);

private:
    class Call;
    friend class Call;

    // An open file for reading; nullptr when there is no such file.
    _SMBCFILE* openForReading(Call& call);
    // Reads from the file's position until its end or `maxBytes` (no limit when negative). These
    // two close the file when they fail.
    QByteArray readOpen(Call& call, _SMBCFILE* file, qint64 maxBytes);
    FileStamp stampOpen(Call& call, _SMBCFILE* file);
    void closeFile(Call& call, _SMBCFILE* file);

    // The pieces below the root; nothing when a piece cannot name a file.
    std::optional<QStringList> piecesOf(const QString& path) const;
    QString url(const QStringList& pieces) const;
    // Whether the share finds a name whatever its letter case, as Windows servers and Samba's
    // default do: then a name it did not find is not there in any spelling, and nobody need look
    // through the folders for one. Learnt once per connection, by looking up a name of the store's
    // folder in the other case; false while not learnt.
    bool foldsCase();
    // The pieces as the share spells them: each found exactly, else ignoring case; pieces not
    // found are kept as given.
    QStringList spelledOnShare(const QStringList& pieces);
    // Whether the folder's list names the last piece (ignoring case).
    bool isListed(const QStringList& pieces);
    // The names in a folder; nothing (and errno set) when it cannot be listed.
    std::optional<QStringList> entriesOf(const char* folderUrl, bool filesOnly);

    // Opens an existing file for writing, lets `change` work on it (0, or the error) and closes it.
    FileStamp changeExisting(const QString& path, const std::optional<FileStamp>& expected,
                             const std::function<int(_SMBCCTX*, struct _SMBCFILE*)>& change);

    // A context for logging in with credentials_, made anew when that changes between the ticket
    // and a name and password or guest.
    void openContext(const QString& action, const QString& path);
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
    bool contextUsesTicket_ = false;
    bool broken_ = false;   // the connection failed; it is dropped at the next operation
    std::optional<bool> foldsCase_;
    std::optional<SmbCredentials> credentials_;
};

} // namespace store
