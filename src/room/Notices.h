#pragma once

#include "store/Settings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace platform { class Notifier; }

namespace room {

// Tells the user of new lines while the room window is in the background: a notice on the desktop,
// the window marked as wanting attention, and the count of unread lines on the tray icon. Clicking a
// notice or the tray icon brings the window to the front; activating it clears the count.
class Notices : public QObject {
    Q_OBJECT
public:
    // Joined and left lines are told only in rooms with at most this many members: in a bigger room
    // people come and go all day.
    static constexpr int fewMembers = 5;
    // A notice shows at most this many lines, the newest, each cut to lineChars characters.
    static constexpr int linesShown = 5;
    static constexpr int lineChars = 200;

    // `bringToFront` shows the program's windows in front; the tray icon shows once a system tray
    // exists (when one appears later, at the next line).
    Notices(platform::Notifier& notifier, const QString& settingsPath, std::function<void()> bringToFront,
            QObject* parent = nullptr);
    ~Notices() override;

    // The room window: its lines are told while it is not the active window.
    void watch(QWidget* window);
    // New lines in `room` that other clients wrote, oldest first; `members` is how many the room has.
    void arrived(const QString& room, const QStringList& lines, int members);

    // Lines come in since the window was last active, whether or not notices are on.
    int unread() const { return unread_; }
    bool enabled() const { return enabled_; }
    // Kept in the notice settings file; the choice holds for this run even where it cannot be kept.
    void setEnabled(bool enabled);

    QSystemTrayIcon* trayIcon() const { return tray_; }
    QMenu* trayMenu() const { return menu_; }
    QAction* showAction() const { return show_; }
    QAction* enabledAction() const { return enabledAction_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool windowActive() const;
    void showCount();

    platform::Notifier& notifier_;
    store::NoticeSettings settings_;
    std::function<void()> bringToFront_;
    QPointer<QWidget> window_;
    bool enabled_;
    int unread_ = 0;
    QMenu* menu_;
    QAction* show_;
    QAction* enabledAction_;
    QSystemTrayIcon* tray_;
};

} // namespace room
