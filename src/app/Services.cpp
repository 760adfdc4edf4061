/*
 * Builds the shared services in order: the backends (own ones with a desktop keyring when none are
 * given), the store, an optional store thread, the file watcher, the local settings and the login
 * name. guard_ is shared by every timer and by the gate that delivers the store thread's results.
 * stop() closes guard_ first, then stops watching, then destroys the thread.
 */
#include "app/Services.h"

#include "engine/GlobalSwitch.h"
#include "platform/Keyring.h"
#include "platform/Locations.h"
#include "platform/LoginName.h"
#include "store/Backends.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreThread.h"
#include "ui/Timer.h"

namespace app {

// Each optional left empty falls back to the platform's own value.
Services::Services(store::Backends* backends, std::optional<QString> loginName, std::optional<QString> settingsPath,
                   std::optional<QString> scratchFolder, bool clockedTimers, bool changeNotification,
                   bool storeThread)
    : backends_(backends),
      scratchFolder_(std::move(scratchFolder)),
      clockedTimers_(clockedTimers),
      changeNotification_(changeNotification)
{
    if (!backends_) {
        ownBackends_ = std::make_unique<store::Backends>();
        ownBackends_->setKeyring(std::make_shared<platform::DesktopKeyring>());
        backends_ = ownBackends_.get();
    }
    store_ = std::make_unique<store::Store>(*backends_);
    if (storeThread) {
        storeThread_ = std::make_unique<store::StoreThread>();
        // Results come in as a procedure of their own: never while another runs or a dialog is open,
        // and not at all once the program has ended.
        storeThread_->setGate([this](const std::function<void()>& done) {
            // Returning false while the guard is busy leaves done unrun for now; once stopped,
            // results are dropped.
            if (guard_.stopped())
                return true;
            if (guard_.busy())
                return false;
            ui::OneThread::Scope scope(guard_);
            done();
            return true;
        });
        store_->setThread(storeThread_.get());
    }
    globalSwitch_ = std::make_unique<engine::GlobalSwitch>(*store_);
    globalSwitch_->setWatching(changeNotification_);
    settingsPath_ = settingsPath.value_or(platform::localSettingsPath());
    // Made after the store because it uses the store's codec.
    localSettings_ = std::make_unique<store::LocalSettings>(settingsPath_, store_->codec());
    loginName_ = loginName.value_or(platform::loginName());
}

Services::~Services()
{
    stop();
}

void Services::stop()
{
    // Stopping the guard first makes the gate drop results arriving while the thread is torn down.
    guard_.stop();
    globalSwitch_->setWatching(false);
    storeThread_.reset();
}

bool Services::finishStoreWork(int ms)
{
    // True when there is no thread, since the work ran on the calling thread.
    return !storeThread_ || storeThread_->finish(ms);
}

QString Services::scratchFolder(QString* error)
{
    // Only a non-empty folder is kept, so a failed lookup is tried again on the next call.
    if (scratchFolder_)
        return *scratchFolder_;
    const QString folder = platform::scratchFolder(error);
    if (!folder.isEmpty())
        scratchFolder_ = folder;
    return folder;
}

ui::Timer* Services::makeTimer(QObject* screen, const QString& name, int intervalMs, std::function<void()> handler)
{
    return new ui::Timer(screen, name, intervalMs, guard_, clockedTimers_, std::move(handler));
}

} // namespace app
