#pragma once

#include "platform/FolderNotification.h"
#include "store/Backends.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

namespace store { struct StorePath; }

namespace engine {

// Tells at once when something changes in some folders of the store, so that polls need not wait
// for their timer. Folders are given below the store root as paths are composed ("\Chat\Rooms"),
// and not watched recursively.
//  - a local folder: the system's file notification, one watch per folder, but only on a file
//    system where it tells of every write (a local disk, memory); a folder of a network or FUSE
//    file system that other machines write to (NFS, sshfs ...) is told only of this machine's own
//    writes, so it counts as not watched;
//  - a share, whether reached through the network or mounted (a mount shows only this machine's
//    own writes to the system's notification): the share's own change notification, asked for by
//    one helper process per folder (parlo-watch), logged in with the store's login;
//  - a server path that leads nowhere: nothing is watched.
// A folder that cannot be watched (missing, on such a file system, a server without notification,
// a helper that cannot start or dies) makes watching() false, and is tried again later, waiting
// longer each time.
// While watching() is false, callers poll on their timers; events can be missed at any time, so
// the timers stay, only less often.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    // The reach of a share that asks for a password holds a login only once the store has been
    // let in: make the watch after the store has reached its share.
    FolderWatch(const store::RootReach& reach, const QStringList& folders, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Every folder is being watched now.
    bool watching() const { return watching_; }

    // Whether a change told of `fileName` may be one of the file at `path`: a name that says nothing,
    // the file's name in any letter case (files are found whatever their case), or its pending
    // copy's. The pending copy counts as the file: it goes when a write of the file ends, and some
    // servers tell only of files that come and go, never of one that is written (a Samba server
    // without kernel change notification).
    static bool concerns(const store::StorePath& path, const QString& fileName);

    // The helper program: $PARLO_WATCH_HELPER, else parlo-watch in the installed helpers' folder
    // or, in a build folder, beside the running program.
    static QString helperPath(const QString& programFolder = QCoreApplication::applicationDirPath());
    // The helper processes running now (tests end them to see the watch recover).
    QList<qint64> helperProcessIds() const;

signals:
    // Something in `folder` (as given) changed: a file was written, created, removed or renamed.
    // `fileName` names the file when the notification says which, else it is empty (also when a
    // folder is watched again after a gap, in which changes may have been missed).
    void changed(const QString& folder, const QString& fileName);
    void watchingChanged(bool watching);

private:
    struct Watched;

    void start(Watched& watched);
    void startLocal(Watched& watched);
    bool seesEveryWrite(const QString& localFolder) const;
    void startHelper(Watched& watched);
    void readHelper(Watched& watched);
    void becameLive(Watched& watched);
    void lost(Watched& watched);
    void updateWatching();
    Watched* byLocalPath(const QString& path);

    store::RootReach reach_;
    std::vector<std::unique_ptr<Watched>> watched_;
    platform::FolderNotification local_{this};  // a child, so it moves with the watch to another thread
    bool watching_ = false;
};

} // namespace engine
