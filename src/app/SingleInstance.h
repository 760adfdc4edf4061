#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace app {

// One copy of Parlo per user on a machine. The first copy holds a lock file in a folder private to
// the user and listens on a local socket beside it; a later copy finds the lock taken and asks the
// first, over the socket, to come to the front. A lock left by a copy that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: only this user can enter it. `name` tells apart copies that must not meet: the login
    // name and the machine, since a home folder may be shared between machines.
    SingleInstance(const QString& folder, const QString& name);
    ~SingleInstance() override;

    enum class Claim {
        Ours,        // this copy holds the lock and listens
        Another,     // a living copy holds the lock
        Unavailable, // the folder allows no lock or socket: nothing keeps copies apart
    };
    // Takes the lock when no living copy holds it, and listens.
    Claim claim();

    // Asks the copy that holds the lock to come to the front; true once it confirmed, within `timeoutMs`.
    bool askToRaise(int timeoutMs) const;

signals:
    // Another start asked this copy to come to the front.
    void raiseRequested();

private:
    void answer();

    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

// The name for this user on this machine, for SingleInstance.
QString instanceName(const QString& loginName);

} // namespace app
