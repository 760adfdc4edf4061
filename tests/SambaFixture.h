#pragma once

#include "store/Backends.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A real Samba server on loopback, started by scripts/samba-fixture.sh. Its shares:
//   "parlo"       guests read and write
//   "parlo-user"  only user() with password()
//   "parlo-case"  guests read and write; names compare with their letter case
//
// Usage from any test:
//   SambaServer& samba = SambaServer::shared();
//   store::Backends backends;
//   samba.configure(backends);                          // the fixture's port; the program's own
//                                                       // Backends need the same call
//   const QString server = samba.serverPath("parlo", samba.freshFolder("parlo"));
//   // ... use `server` as the server path typed at start-up ...
//   samba.smbclient("parlo", {"ls"});                   // look with an independent client
// A test that needs CTest's server adds SAMBA to parlo_add_gtest (tests/CMakeLists.txt); run on
// its own, the test program starts a server of its own.
class SambaServer {
public:
    // The server CTest started for this build (the "samba" test fixture), or else one that this
    // process starts and stops at its end.
    static SambaServer& shared();
    // A server of the caller's own, in a new temporary folder; stopped when destroyed. For tests
    // that stop and start the server, or that need `settings`: lines for its [global] section.
    static std::unique_ptr<SambaServer> startOwn(const QStringList& settings = {});

    ~SambaServer();
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    quint16 port() const { return port_; }
    QString user() const { return user_; }
    QString password() const { return password_; }
    // The folder of this machine behind a share.
    QString shareFolder(const QString& share) const;

    // "127.0.0.1\share" and, when given, "\folder".
    QString serverPath(const QString& share, const QString& folder = {}) const;
    // The options that reach this server, with a timeout of `timeoutMs`.
    store::SmbFileSystem::Options options(int timeoutMs = 5000) const;
    // Makes `backends` reach this server, and child processes of this process too (test programs
    // only: see PrependWorker).
    void configure(store::Backends& backends, int timeoutMs = 5000) const;

    // A new empty folder on the share, made with smbclient; its name.
    QString freshFolder(const QString& share, bool asUser = false);

    // Runs the smbclient command-line client on the share (as the user when `asUser`), one command a
    // line, and returns what it printed. Fails the test when it cannot run.
    QByteArray smbclient(const QString& share, const QStringList& commands, bool asUser = false) const;
    // The whole file as smbclient gets it; nothing when it cannot be had. `path` uses backslashes.
    std::optional<QByteArray> get(const QString& share, const QString& path, bool asUser = false) const;
    // Puts `bytes` there with smbclient, replacing a file of that name.
    bool put(const QString& share, const QString& path, const QByteArray& bytes, bool asUser = false) const;
    // Names in a folder, with their letter case as stored, as smbclient lists them.
    QStringList list(const QString& share, const QString& folder, bool filesOnly, bool asUser = false) const;

    // Stops and starts the server again on the same port with the same shares.
    void stop();
    bool start();
    // Sends `signal` to the server and the processes that serve its connections (SIGSTOP: a
    // server that no longer answers; SIGKILL: one that is gone at once).
    void signalAll(int signal) const;

private:
    SambaServer(const QString& folder, bool own);
    bool run(const QString& action) const;
    bool readState();
    bool running() const;

    QString folder_;
    bool own_ = false;
    std::unique_ptr<QTemporaryDir> temp_;
    quint16 port_ = 0;
    QString user_;
    QString password_;
    int folders_ = 0;
    QStringList settings_;
};
