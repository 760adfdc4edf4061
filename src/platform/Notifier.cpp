/*
 * Shows desktop notices through the freedesktop notification service over D-Bus, and turns a click
 * on one of this program's own notices into clicked(). The constructor subscribes to the service's
 * ActionInvoked and NotificationClosed signals and asks once for its capabilities, to learn
 * whether bodies are read as markup. Each Notify reply adds the notice's id to shown_,
 * NotificationClosed removes it, and ActionInvoked counts only for ids in shown_. Every call is
 * asynchronous with a timeout, and each watcher deletes itself when its call finishes.
 */
#include "platform/Notifier.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace platform {

namespace {

const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a service runs when the notice itself is clicked.
const QString defaultAction = QStringLiteral("default");
// The service keeps this many of our notices at most; ids beyond it are from long ago.
constexpr qsizetype shownKept = 64;

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : Notifier(parent), bus_(bus)
{
    // Without a connected bus nothing is subscribed and the capabilities are never asked, so
    // readsMarkup_ stays true.
    if (!bus_.isConnected())
        return;
    bus_.connect(service, path, notificationsInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(service, path, notificationsInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
    askCapabilities();
}

QString DesktopNotifier::bodyText(const QString& text, bool serviceReadsMarkup)
{
    if (!serviceReadsMarkup)
        return text;
    QString escaped;
    escaped.reserve(text.size());
    // Only the three characters that markup gives meaning to are replaced: "a<b" becomes "a&lt;b".
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotifier::askCapabilities()
{
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(service, path, notificationsInterface, QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask, answerTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::noteCapabilities);
}

void DesktopNotifier::noteCapabilities(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    // An error or a timeout leaves readsMarkup_ at its earlier value.
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isValid())
        readsMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
}

void DesktopNotifier::notify(const QString& summary, const QString& body)
{
    if (!bus_.isConnected())
        return;
    QDBusMessage show = QDBusMessage::createMethodCall(service, path, notificationsInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("parlo")},
                            {QStringLiteral("category"), QStringLiteral("im.received")}};
    // Notify's arguments in order: the application name; id 0, so a new notice is made and none is
    // replaced; the icon; the summary; the body; the actions as key and label pairs; the hints;
    // and -1, which leaves the expiry to the service.
    show << QStringLiteral("Parlo") << uint(0) << QStringLiteral("parlo") << summary << bodyText(body, readsMarkup_)
         << QStringList{defaultAction, QStringLiteral("Show")} << hints << int(-1);
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(show, answerTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::noteShown);
}

void DesktopNotifier::noteShown(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (!reply.isValid())
        return;
    // At the cap the whole set is emptied, since a set keeps no order to drop the oldest by. A
    // click on a notice shown before the clear is then ignored.
    if (shown_.size() >= shownKept)
        shown_.clear();
    shown_.insert(reply.value());
}

void DesktopNotifier::actionInvoked(uint id, const QString& actionKey)
{
    // The service's signals cover every program's notices, so ids this object was not given are
    // passed over.
    if (shown_.contains(id) && actionKey == defaultAction)
        emit clicked();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    shown_.remove(id);
}

void DesktopNotifier::alert(QWidget* window)
{
    QApplication::alert(window);
}

} // namespace platform
