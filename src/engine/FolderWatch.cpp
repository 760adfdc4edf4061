/*
 * Keeps each given folder under watch and reports its changes. A local folder is watched through
 * FolderNotification and matched back by its resolved path. A share is watched by one helper
 * process per folder, which gets a WatchRequest on its input and answers with WatchEvent lines.
 * Every failure goes through lost, which drops what was running, marks a gap and arms the folder's
 * single-shot retry timer to call start again. watching_ is true only while every folder is live,
 * and watchingChanged is emitted only when that changes.
 */
#include "engine/FolderWatch.h"

#include "engine/WatchProtocol.h"
#include "store/LocalFileSystem.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace engine {

namespace {

// A folder that cannot be watched is tried again after this long, twice as long each time up to
// the longest; a watch that held for the steady time starts again from the first wait.
constexpr int firstWaitMs = 500;
// With these values a folder that keeps failing waits 500, 1000, 2000 and so on up to 32000 ms,
// then 60000 ms each time. One that had been live for 30 s before its loss starts again at 500.
constexpr int longestWaitMs = 60000;
constexpr qint64 steadyMs = 30000;

} // namespace

struct FolderWatch::Watched {
    QString folder;         // as the caller gave it
    QString localPath;      // the folder on this machine, while it is watched there
    QProcess* helper = nullptr;
    QTimer* retry = nullptr;  // owned by the watch
    int waitMs = firstWaitMs;
    QElapsedTimer liveSince;
    bool live = false;
    bool gapped = false;    // it was lost once: changes may have been missed
};

FolderWatch::FolderWatch(const store::RootReach& reach, const QStringList& folders, QObject* parent)
    : QObject(parent), reach_(reach)
{
    connect(&local_, &platform::FolderNotification::changed, this, [this](const QString& path, const QString& name) {
        if (Watched* watched = byLocalPath(path))
            emit changed(watched->folder, name);
    });
    connect(&local_, &platform::FolderNotification::gone, this, [this](const QString& path) {
        if (Watched* watched = byLocalPath(path))
            lost(*watched);
    });
    for (const QString& folder : folders) {
        auto watched = std::make_unique<Watched>();
        watched->folder = folder;
        watched->retry = new QTimer(this);
        watched->retry->setSingleShot(true);
        // The Watched lives on the heap, so this raw pointer stays valid as watched_ grows.
        connect(watched->retry, &QTimer::timeout, this, [this, w = watched.get()] { start(*w); });
        watched_.push_back(std::move(watched));
    }
    // Every Watched and its timer exist before the first start, since a start can fail at once and
    // arm that timer. A local folder can already be live when the constructor returns.
    for (const auto& watched : watched_)
        start(*watched);
}

FolderWatch::~FolderWatch()
{
    for (const auto& watched : watched_) {
        if (QProcess* helper = watched->helper) {
            // The helper is disconnected first, so the finished signal caused by the kill cannot
            // call lost during destruction. Each wait is bounded to one second.
            helper->disconnect(this);
            helper->kill();
            helper->waitForFinished(1000);
        }
    }
}

bool FolderWatch::concerns(const store::StorePath& path, const QString& fileName)
{
    const auto named = [&](const store::StorePath& p) {
        // The leading backslash keeps names whole: a path ending in "\Lobby.txt" matches
        // "lobby.TXT" but not "by.txt".
        return p.relative.endsWith(QLatin1Char('\\') + fileName, Qt::CaseInsensitive);
    };
    return fileName.isEmpty() || named(path) || named(store::Store::pendingFileOf(path));
}

QString FolderWatch::helperPath(const QString& programFolder)
{
    const QString given = qEnvironmentVariable("PARLO_WATCH_HELPER");
    if (!given.isEmpty())
        return given;
    // Installed, helpers have a folder of their own (PARLO_HELPERS_FROM_PROGRAMS leads there from
    // the programs' folder); in a build folder the helper is built beside the programs.
    const QString installed = programFolder + QStringLiteral("/" PARLO_HELPERS_FROM_PROGRAMS "/parlo-watch");
    if (QFileInfo(installed).isExecutable())
        return QDir::cleanPath(installed);
    return programFolder + QStringLiteral("/parlo-watch");
}

QList<qint64> FolderWatch::helperProcessIds() const
{
    QList<qint64> ids;
    for (const auto& watched : watched_) {
        if (watched->helper && watched->helper->processId() > 0)
            ids << watched->helper->processId();
    }
    return ids;
}

void FolderWatch::start(Watched& watched)
{
    switch (reach_.place.kind) {
    case store::RootPlace::Kind::LocalFolder:
        startLocal(watched);
        break;
    case store::RootPlace::Kind::MountedShare:
    case store::RootPlace::Kind::Share:
        startHelper(watched);
        break;
    // Nothing is started and no retry is armed, so watching stays false.
    case store::RootPlace::Kind::Nowhere:
        break;
    }
}

void FolderWatch::startLocal(Watched& watched)
{
    std::optional<QString> real;
    try {
        real = store::LocalFileSystem(reach_.place.folder).resolve(watched.folder, QStringLiteral("watch"));
    } catch (const store::StoreError&) {
        // A folder that is a link is never followed: the timers watch what the store may read.
    }
    // Each failed check goes to lost and a retry, including a throw from resolve that leaves real
    // empty. The folder is added to the notification last, so nothing is left registered when an
    // earlier check fails.
    if (!real || !QFileInfo(*real).isDir() || !seesEveryWrite(*real) || !local_.add(*real)) {
        lost(watched);
        return;
    }
    watched.localPath = *real;
    becameLive(watched);
}

bool FolderWatch::seesEveryWrite(const QString& localFolder) const
{
    const std::optional<quint64> type = reach_.fileSystemType(localFolder);
    // A file system type that cannot be read counts as not seeing every write.
    return type && platform::notificationSeesEveryWrite(*type);
}

FolderWatch::Watched* FolderWatch::byLocalPath(const QString& path)
{
    for (const auto& watched : watched_) {
        if (!watched->localPath.isEmpty() && watched->localPath == path)
            return watched.get();
    }
    return nullptr;
}

void FolderWatch::startHelper(Watched& watched)
{
    QStringList pieces = reach_.place.folders;
    pieces += watched.folder.split('\\', Qt::SkipEmptyParts);
    const WatchRequest request{store::SmbFileSystem::urlOf(reach_.place.machine, reach_.place.share, pieces),
                               reach_.smbOptions, reach_.login};

    auto* helper = new QProcess(this);
    watched.helper = helper;
    helper->setStandardErrorFile(QProcess::nullDevice());
    connect(helper, &QProcess::readyReadStandardOutput, this, [this, &watched] { readHelper(watched); });
    connect(helper, &QProcess::finished, this, [this, &watched] { lost(watched); });
    connect(helper, &QProcess::errorOccurred, this, [this, &watched](QProcess::ProcessError error) {
        // Only a failed start is handled here, because then no finished signal comes. A crash is
        // followed by finished, which already calls lost.
        if (error == QProcess::FailedToStart)
            lost(watched);
    });
    helper->start(helperPath(), {});
    helper->write(request.encode());
}

void FolderWatch::readHelper(Watched& watched)
{
    while (watched.helper && watched.helper->canReadLine()) {
        const std::optional<WatchEvent> event = WatchEvent::decode(watched.helper->readLine());
        if (!event)
            continue;
        switch (event->kind) {
        case WatchEvent::Kind::Ready:
            becameLive(watched);
            break;
        case WatchEvent::Kind::Changed:
            emit changed(watched.folder, event->text);
            break;
        case WatchEvent::Kind::Failed:
            break;  // the helper ends next; lost() follows
        }
    }
}

void FolderWatch::becameLive(Watched& watched)
{
    watched.live = true;
    watched.liveSince.start();
    updateWatching();
    // An empty name makes every concerns check true, so listeners look at everything they might
    // have missed. The first success after a failed first start counts as coming after a gap too.
    if (watched.gapped)
        emit changed(watched.folder, QString());
}

void FolderWatch::lost(Watched& watched)
{
    if (QProcess* helper = std::exchange(watched.helper, nullptr)) {
        helper->disconnect(this);
        helper->kill();
        // deleteLater is used because lost may run inside one of this helper's own signals.
        helper->deleteLater();
    }
    if (!watched.localPath.isEmpty()) {
        local_.remove(watched.localPath);
        watched.localPath.clear();
    }
    // The wait is reset only for a watch that held for the steady time. The retry is then armed
    // with the current wait, and the next wait is doubled.
    if (watched.live && watched.liveSince.elapsed() >= steadyMs)
        watched.waitMs = firstWaitMs;
    watched.live = false;
    watched.gapped = true;
    watched.retry->start(watched.waitMs);
    watched.waitMs = std::min(watched.waitMs * 2, longestWaitMs);
    updateWatching();
}

void FolderWatch::updateWatching()
{
    // An empty folder list never counts as watching.
    const bool now = !watched_.empty() &&
                     std::all_of(watched_.begin(), watched_.end(), [](const auto& watched) { return watched->live; });
    if (now == watching_)
        return;
    watching_ = now;
    emit watchingChanged(now);
}

} // namespace engine
