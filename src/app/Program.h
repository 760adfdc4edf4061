#pragma once

#include "app/Services.h"
#include "ui/ShareStatus.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <memory>

class QWidget;

namespace admin { class frmRoomAdmin; class UserAdmin; }
namespace agent { class Agent; }
namespace platform { class Notifier; }
namespace store { class Backends; class LocalSettings; class Store; struct SmbCredentials; }
namespace ui { class Dialogs; class Timer; }
namespace room { class Chat; class Notices; }
namespace startup { class EnterPW; class Login; class NewRoom; class Splash; }

namespace app {

// What a Program runs with. Anything left out is the real thing: the backends for every server
// path, real dialogs, the desktop character, this machine's login name, settings file and private
// scratch folder, and timers driven by the clock. Tests put their own in place.
struct Parts {
    store::Backends* backends = nullptr;
    ui::Dialogs* dialogs = nullptr;
    agent::Agent* agent = nullptr;
    platform::Notifier* notifier = nullptr;
    std::optional<QString> loginName;
    std::optional<QString> settingsPath;
    std::optional<QString> scratchFolder;
    // Without the clock, timers tick only when a test calls ui::Timer::tick().
    bool clockedTimers = true;
    // Rooms are polled as soon as their files change, where the store can tell; without it, on
    // their timers only.
    bool changeNotification = true;
    // The store's work runs on a thread of its own, so a share that does not answer never freezes
    // the windows; without it, on the windows' thread, at once (tests that drive screens step by step).
    bool storeThread = true;
};

// Owns the services, the dialogs, the character and the seven screens. Each screen is made at its
// first use and never destroyed, only hidden and shown. Screens reach one another, and the
// services, through here.
class Program : public QObject {
    Q_OBJECT
public:
    explicit Program(Parts parts = {});
    ~Program() override;

    // Shows the start-up screen; its timer starts the sequence a second later.
    void start();
    // start(), then the event loop until the program ends.
    int run();
    // Ends the program at once: every timer stops, every screen closes, nothing more is started
    // (steps already handed to the store's thread, such as leaving a room, still finish).
    void end();
    bool hasEnded() const { return services_.oneThread().stopped(); }
    // Brings the screens on show to the front: another start of Parlo by this user asked for it.
    void bringToFront();

    startup::Splash& splash();
    startup::Login& login();
    room::Chat& chat();
    startup::NewRoom& newRoom();
    startup::EnterPW& enterPW();
    admin::UserAdmin& userAdmin();
    admin::frmRoomAdmin& roomAdmin();

    Services& services() { return services_; }
    ui::Dialogs& dialogs() { return *dialogs_; }
    // Notices of new lines in the room, and the tray icon; made at first use.
    room::Notices& notices();
    agent::Agent& agent() { return *agent_; }
    // A share that cannot be reached, as the polls of every screen find it: told once, whichever
    // finds it first, until some look finds it back; shown in the room's status line, never in a box.
    ui::ShareStatus& shareLostReport() { return shareLostReport_; }

    // The services' own, by their short names (see Services).
    store::Store& store() { return services_.store(); }
    store::Backends& backends() { return services_.backends(); }
    store::LocalSettings& localSettings() { return services_.localSettings(); }
    ui::OneThread& oneThread() { return services_.oneThread(); }
    const QString& loginName() const { return services_.loginName(); }
    QString scratchFolder(QString* error) { return services_.scratchFolder(error); }
    bool changeNotification() const { return services_.changeNotification(); }
    ui::Timer* makeTimer(QObject* screen, const QString& name, int intervalMs, std::function<void()> handler)
    {
        return services_.makeTimer(screen, name, intervalMs, std::move(handler));
    }

    // The server path in force and the nickname: the sign-in screen's boxes, read at each use.
    QString server();
    QString nickname();

signals:
    void ended();

private:
    template <typename Screen> Screen& screen(std::unique_ptr<Screen>& slot);
    // The login dialog, for a share that lets no guests in.
    std::optional<store::SmbCredentials> askShareLogin(const QString& share);

    Services services_;
    std::unique_ptr<ui::Dialogs> ownDialogs_;
    std::unique_ptr<agent::Agent> ownAgent_;
    std::unique_ptr<platform::Notifier> ownNotifier_;
    ui::Dialogs* dialogs_;
    agent::Agent* agent_;
    platform::Notifier* notifier_;
    std::unique_ptr<room::Notices> notices_;
    ui::ShareStatus shareLostReport_;
    bool running_ = false;

    std::unique_ptr<startup::Splash> splash_;
    std::unique_ptr<startup::Login> login_;
    std::unique_ptr<room::Chat> chat_;
    std::unique_ptr<startup::NewRoom> newRoom_;
    std::unique_ptr<startup::EnterPW> enterPW_;
    std::unique_ptr<admin::UserAdmin> userAdmin_;
    std::unique_ptr<admin::frmRoomAdmin> roomAdmin_;
};

} // namespace app
