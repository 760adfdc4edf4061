#pragma once

#include "ui/OneThread.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace engine { class GlobalSwitch; }
namespace store { class Backends; class LocalSettings; class Store; class StoreThread; }
namespace ui { class Timer; }

namespace app {

// What the screens work with besides one another: the store and its backends, this machine's
// settings file, login name and private scratch folder, the one-thread guard and the timers that
// tick through it, and whether rooms are told of changes. Nothing here shows anything, so it
// needs no widget library.
class Services {
public:
    // Anything left out is the real thing: backends for every server path (with this desktop's
    // keyring), this machine's login name, settings file and scratch folder. Without
    // `clockedTimers`, timers tick only when a test calls ui::Timer::tick(). With `storeThread`,
    // the store's work runs on a thread of its own and its posted results come back through the
    // one-thread guard: never while a procedure or dialog runs, and not at all once it stopped.
    Services(store::Backends* backends, std::optional<QString> loginName, std::optional<QString> settingsPath,
             std::optional<QString> scratchFolder, bool clockedTimers, bool changeNotification, bool storeThread);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    store::Store& store() { return *store_; }
    store::Backends& backends() { return *backends_; }
    store::LocalSettings& localSettings() { return *localSettings_; }
    // Where this machine's settings file is; other settings files of this user go beside it.
    const QString& settingsPath() const { return settingsPath_; }
    ui::OneThread& oneThread() { return guard_; }
    const ui::OneThread& oneThread() const { return guard_; }
    const QString& loginName() const { return loginName_; }
    // This user's private scratch folder; empty, with `error` set, when there is none.
    QString scratchFolder(QString* error);
    // Rooms are polled as soon as their files change, where the store can tell; otherwise on
    // their timers only.
    bool changeNotification() const { return changeNotification_; }
    // Whether the system is closed; with change notification, watched once it has been read.
    engine::GlobalSwitch& globalSwitch() { return *globalSwitch_; }

    // A timer of a screen, ticking through the one-thread guard.
    ui::Timer* makeTimer(QObject* screen, const QString& name, int intervalMs, std::function<void()> handler);

    // Gives the store's queued work up to `ms` to finish; false when it is stuck (a share that does
    // not answer). True at once without a thread.
    bool finishStoreWork(int ms);
    // Stops the guard and ends the store's thread, before what its work reports to goes away.
    void stop();

private:
    ui::OneThread guard_;
    std::unique_ptr<store::Backends> ownBackends_;
    store::Backends* backends_;
    std::unique_ptr<store::Store> store_;
    std::unique_ptr<store::StoreThread> storeThread_;
    std::unique_ptr<engine::GlobalSwitch> globalSwitch_;
    QString settingsPath_;
    std::unique_ptr<store::LocalSettings> localSettings_;
    QString loginName_;
    std::optional<QString> scratchFolder_;
    bool clockedTimers_;
    bool changeNotification_;
};

} // namespace app
