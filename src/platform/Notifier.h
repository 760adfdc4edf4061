#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusPendingCallWatcher;
class QWidget;

namespace platform {

// Tells the user about something while they look elsewhere: a notice on the desktop and a window
// marked as wanting attention.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows a notice. `summary` and `body` are plain text, shown as they are.
    virtual void notify(const QString& summary, const QString& body) = 0;
    // Marks `window` as wanting the user's attention until it is activated.
    virtual void alert(QWidget* window) = 0;

signals:
    // The user clicked one of this program's notices.
    void clicked();
};

// Notices through the desktop's notification service on the session bus. Where there is no bus
// or no service, notices go nowhere: nothing waits for an answer, nothing fails.
class DesktopNotifier : public Notifier {
    Q_OBJECT
public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    // How long an answer of the service is waited for, in the background.
    static constexpr int answerTimeoutMs = 3000;

    explicit DesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void notify(const QString& summary, const QString& body) override;
    void alert(QWidget* window) override;

    // `text` as a body the service shows as this text: a service that reads markup in bodies
    // gets <, > and & as entities.
    static QString bodyText(const QString& text, bool serviceReadsMarkup);
    // Whether bodies are sent escaped for now.
    bool readsMarkup() const { return readsMarkup_; }

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void askCapabilities();
    void noteCapabilities(QDBusPendingCallWatcher* call);
    void noteShown(QDBusPendingCallWatcher* call);

    QDBusConnection bus_;
    // Until the service says otherwise, bodies are taken to be read as markup: escaped text is
    // at worst shown with its entities, never as formatting.
    bool readsMarkup_ = true;
    // The notices of ours the service shows now: its signals tell about everybody's.
    QSet<uint> shown_;
};

} // namespace platform
