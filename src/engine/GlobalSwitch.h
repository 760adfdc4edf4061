#pragma once

#include "engine/LastRead.h"

#include <QObject>
#include <QString>

namespace store { class Store; }

namespace engine {

class FolderWatch;

// Whether the administrators have closed the system: the enabled line of the global settings,
// looked at as often as a client likes for one look at its stamp while it does not change.
// With watching on, the file is watched from its first read on (see FolderWatch), so that a client
// is told of a change at once instead of at its next check.
class GlobalSwitch : public QObject {
    Q_OBJECT

public:
    explicit GlobalSwitch(store::Store& store, QObject* parent = nullptr);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // How often a client checks the switch: while its file is watched the check only stands in for
    // a missed event, as the rooms' polls do (Room::pollPeriods).
    static int checkPeriodMs(bool watching) { return watching ? int(LastRead::fullReadEveryMs) : 5000; }

    // Watch the file of each server path read from now on; off stops any watch.
    void setWatching(bool on);
    bool watchingChanges() const;

    // The enabled line on `server`; the file is made when it is missing. Throws StoreError.
    QString enabledLine(const QString& server);

signals:
    // The global settings file changed: check now.
    void noticed();
    // The file began or stopped being watched; the check's period changes with it (checkPeriodMs).
    void watchingChanged(bool watching);

private:
    QString readEnabledLine(const QString& server);
    void watch(const QString& server);
    void stopWatching();
    void changed(const QString& folder, const QString& fileName);

    store::Store& store_;
    Clock clock_;
    QString server_;
    LastRead last_;
    QString line_;
    bool watchingOn_ = false;
    FolderWatch* watch_ = nullptr;
    QString watchedServer_;
};

} // namespace engine
