#include "platform/Keyring.h"

#include <QDataStream>
#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <type_traits>

namespace platform {

namespace {

const QString service = QStringLiteral("Parlo share logins");
// Long enough for a person to unlock the keyring when it asks.
constexpr int unlockWaitMs = 120000;

// Runs one keyring job to its end. The wait runs the event loop, as a modal dialog does: callers are
// file operations inside a procedure or a tick, so the one-thread guard keeps every other tick out.
// The keyring may ask the user to unlock it; one that never answers is given up.
template <typename Job, typename Prepare> bool runJob(const QString& key, Prepare prepare, QByteArray* data = nullptr)
{
    Job job(service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    prepare(job);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // Started from inside the loop: a job that fails at once (no keyring) finishes there too.
    QTimer::singleShot(0, &job, &QKeychain::Job::start);
    QTimer::singleShot(unlockWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = finished && job.error() == QKeychain::NoError;
    if constexpr (std::is_same_v<Job, QKeychain::ReadPasswordJob>) {
        if (ok && data)
            *data = job.binaryData();
    }
    return ok;
}

} // namespace

std::optional<store::SmbCredentials> DesktopKeyring::load(const QString& shareKey)
{
    QByteArray data;
    if (!runJob<QKeychain::ReadPasswordJob>(shareKey, [](QKeychain::ReadPasswordJob&) {}, &data))
        return std::nullopt;
    store::SmbCredentials credentials;
    QDataStream in(data);
    in >> credentials.user >> credentials.domain >> credentials.password;
    if (in.status() != QDataStream::Ok || credentials.user.isEmpty())
        return std::nullopt;
    return credentials;
}

void DesktopKeyring::save(const QString& shareKey, const store::SmbCredentials& credentials)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << credentials.user << credentials.domain << credentials.password;
    runJob<QKeychain::WritePasswordJob>(shareKey, [&](QKeychain::WritePasswordJob& job) { job.setBinaryData(data); });
}

void DesktopKeyring::forget(const QString& shareKey)
{
    runJob<QKeychain::DeletePasswordJob>(shareKey, [](QKeychain::DeletePasswordJob&) {});
}

} // namespace platform
