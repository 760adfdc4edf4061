#include "app/Services.h"

#include "platform/Keyring.h"
#include "platform/Locations.h"
#include "platform/LoginName.h"
#include "store/Backends.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "ui/Timer.h"

namespace app {

Services::Services(store::Backends* backends, std::optional<QString> loginName, std::optional<QString> settingsPath,
                   std::optional<QString> scratchFolder, bool clockedTimers, bool changeNotification)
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
    settingsPath_ = settingsPath.value_or(platform::localSettingsPath());
    localSettings_ = std::make_unique<store::LocalSettings>(settingsPath_, store_->codec());
    loginName_ = loginName.value_or(platform::loginName());
}

Services::~Services() = default;

QString Services::scratchFolder(QString* error)
{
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
