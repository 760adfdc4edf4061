#include "app/Program.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "agent/DesktopAgent.h"
#include "app/Desktop.h"
#include "platform/Locations.h"
#include "platform/Notifier.h"
#include "room/Chat.h"
#include "room/Notices.h"
#include "startup/EnterPW.h"
#include "startup/Login.h"
#include "startup/NewRoom.h"
#include "startup/Splash.h"
#include "store/Backends.h"
#include "store/SmbFileSystem.h"
#include "ui/QtDialogs.h"
#include "ui/Timer.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// How long the last steps of a program that is ending may take.
constexpr int leaveStepsMs = 10000;

} // namespace

Program::Program(Parts parts)
    : services_(parts.backends, std::move(parts.loginName), std::move(parts.settingsPath),
                std::move(parts.scratchFolder), parts.clockedTimers, parts.changeNotification, parts.storeThread),
      dialogs_(parts.dialogs),
      agent_(parts.agent),
      notifier_(parts.notifier)
{
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<ui::QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    if (!agent_) {
        ownAgent_ = std::make_unique<agent::DesktopAgent>();
        agent_ = ownAgent_.get();
    }
    if (!notifier_) {
        ownNotifier_ = std::make_unique<platform::DesktopNotifier>();
        notifier_ = ownNotifier_.get();
    }
    backends().setCredentialsPrompt([this](const QString& share) {
        if (QThread::currentThread() == thread())
            return askShareLogin(share);
        // Asked on the store's thread: the dialog opens on the windows' thread, which is waiting for
        // the store in an event loop or idle in its own, and so answers.
        std::optional<store::SmbCredentials> answer;
        QMetaObject::invokeMethod(this, [&] { answer = askShareLogin(share); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}

Program::~Program()
{
    // The store's work ends before what it works with and for.
    services_.stop();
    backends().setCredentialsPrompt({});
}

room::Notices& Program::notices()
{
    if (!notices_) {
        notices_ = std::make_unique<room::Notices>(*notifier_, platform::noticeSettingsPath(services_.settingsPath()),
                                                   [this] { bringToFront(); });
    }
    return *notices_;
}

std::optional<store::SmbCredentials> Program::askShareLogin(const QString& share)
{
    if (hasEnded())
        return std::nullopt;
    // The question comes in the middle of a file operation: no tick may start another meanwhile.
    ui::OneThread::Scope scope(oneThread());
    const std::optional<ui::ShareLogin> login = dialogs_->shareLogin(share);
    if (!login)
        return std::nullopt;
    return store::SmbCredentials{login->user, login->domain, login->password, login->remember};
}

template <typename Screen> Screen& Program::screen(std::unique_ptr<Screen>& slot)
{
    if (!slot)
        slot = std::make_unique<Screen>(*this);
    return *slot;
}

startup::Splash& Program::splash() { return screen(splash_); }
startup::Login& Program::login() { return screen(login_); }
room::Chat& Program::chat() { return screen(chat_); }
startup::NewRoom& Program::newRoom() { return screen(newRoom_); }
startup::EnterPW& Program::enterPW() { return screen(enterPW_); }

admin::UserAdmin& Program::userAdmin() { return screen(userAdmin_); }
admin::frmRoomAdmin& Program::roomAdmin() { return screen(roomAdmin_); }

void Program::start()
{
    splash().show();
}

int Program::run()
{
    start();
    if (hasEnded())
        return 0;
    running_ = true;
    const int code = QCoreApplication::exec();
    running_ = false;
    // The windows are closed; steps still queued for the store, such as leaving the room, get a
    // while to finish. A share that does not answer is not waited for: the process ends without
    // them, and without tearing down a thread that is stuck in it.
    if (!services_.finishStoreWork(leaveStepsMs)) {
        std::fputs("parlo: the share does not answer; ending without the last steps\n", stderr);
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

void Program::end()
{
    if (hasEnded())
        return;
    oneThread().stop();
    QWidget* screens[] = {splash_.get(), login_.get(), chat_.get(), newRoom_.get(), enterPW_.get(),
                          userAdmin_.get(), roomAdmin_.get()};
    for (QWidget* screen : screens) {
        if (!screen)
            continue;
        for (ui::Timer* timer : screen->findChildren<ui::Timer*>())
            timer->setEnabled(false);
        screen->hide();
    }
    emit ended();
    if (running_)
        QCoreApplication::exit(0);
}

void Program::bringToFront()
{
    if (hasEnded())
        return;
    // Screens that open over others come later, so they end in front.
    app::bringToFront({splash_.get(), login_.get(), chat_.get(), userAdmin_.get(), roomAdmin_.get(),
                       newRoom_.get(), enterPW_.get()});
}

QString Program::server()
{
    return login().Server->text();
}

QString Program::nickname()
{
    return login().Nick->text();
}

} // namespace app
