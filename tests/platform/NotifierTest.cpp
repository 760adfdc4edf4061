// The desktop notices against a notification service of the test's own, on a message bus the test
// starts: what the service receives, and what a click on a notice does.
#include "app/Desktop.h"
#include "platform/Notifier.h"
#include "room/Notices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Records every notice it is asked to show and answers with ids of its own.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as received, with the id the service answered, so a test can later invoke
    // actions against that id.
    struct Received {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
        uint id;
    };

    // The list is what GetCapabilities answers, and it decides whether the notifier escapes bodies
    // as markup.
    explicit FakeNotificationService(QStringList capabilities) : capabilities_(std::move(capabilities)) {}

    // Filled in call order; tests poll it with qWaitFor because calls arrive through the event
    // loop.
    QList<Received> received;

public slots:
    QStringList GetCapabilities() { return capabilities_; }
    // Exported on the bus through ExportAllSlots. Each call is stored with the id it answers; ids
    // start at 41 and rise by one, so the first notice gets 41 and the second 42.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        received.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, nextId_});
        return nextId_++;
    }
    // Answers a close request only by emitting NotificationClosed for that id with a fixed reason
    // value.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    // Exported signals; tests emit ActionInvoked themselves to play a click on a notice.
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QStringList capabilities_;
    uint nextId_ = 41;
};

// A message bus of the test's own, and connections to it by name.
class PrivateBus {
public:
    // Starts a session bus daemon that prints its address on stdout. If it does not start or print
    // within five seconds each, the address stays empty and running() is false.
    PrivateBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Named connections are dropped before the daemon stops, so none is left pointing at a dead
    // bus.
    ~PrivateBus()
    {
        for (const QString& name : std::as_const(names_))
            QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    bool running() const { return !address_.isEmpty(); }
    // Each name is remembered for the destructor. Qt hands back the existing connection when one
    // with that name is still open.
    QDBusConnection connect(const QString& name)
    {
        names_.append(name);
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

class NotifierTest : public ::testing::Test {
protected:
    // Every test needs the daemon and a connected client; a fatal failure in SetUp keeps the test
    // body from running.
    void SetUp() override
    {
        ASSERT_TRUE(bus_.running()) << "dbus-daemon could not be started";
        client_ = std::make_unique<QDBusConnection>(bus_.connect(QStringLiteral("client")));
        ASSERT_TRUE(client_->isConnected());
    }

    // The service on the bus, saying it can do `capabilities`.
    FakeNotificationService& startService(const QStringList& capabilities)
    {
        // Replaces any earlier service object, exports all its slots and signals at the notifier's
        // path, and claims the notifier's service name so its calls land here.
        service_ = std::make_unique<FakeNotificationService>(capabilities);
        QDBusConnection serviceBus = bus_.connect(QStringLiteral("service"));
        EXPECT_TRUE(serviceBus.registerObject(platform::DesktopNotifier::path, service_.get(),
                                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        EXPECT_TRUE(serviceBus.registerService(platform::DesktopNotifier::service));
        return *service_;
    }

    PrivateBus bus_;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<FakeNotificationService> service_;
};

// What the service received, drawn as a desktop would show it, for anyone to look at.
void drawReceived(const FakeNotificationService::Received& notice, const QString& file)
{
    // A fixed 380 by 120 canvas with hand-placed text boxes; the theme icon falls back to the
    // application icon when the theme lacks the received name.
    QImage picture(380, 120, QImage::Format_ARGB32);
    picture.fill(QColor(40, 44, 52));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(14, 16, QIcon::fromTheme(notice.appIcon, app::applicationIcon()).pixmap(48, 48));
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor(170, 176, 186));
    painter.drawText(QRect(76, 10, 290, 16), Qt::AlignLeft, notice.appName + QStringLiteral(" - icon \"") +
                                                                 notice.appIcon + QStringLiteral("\""));
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(76, 28, 290, 22), Qt::AlignLeft, notice.summary);
    font.setPixelSize(13);
    font.setBold(false);
    painter.setFont(font);
    // The body as received, character for character: entities stay visible.
    painter.drawText(QRect(76, 52, 290, 60), Qt::AlignLeft | Qt::TextWordWrap, notice.body);
    painter.end();
    // Creates the output folder first, since QImage::save does not create directories.
    QDir().mkpath(QFileInfo(file).absolutePath());
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
}

// Runs once per capability set on a fresh service: a markup-reading service must get <, > and & as
// entities, any other service the raw text.
TEST_F(NotifierTest, TheServiceReceivesTheNoticeAsPlainTextWhetherOrNotItReadsMarkup)
{
    const QString body = QStringLiteral("Bob -- <b>hi</b> & <a href=\"http://x\">y</a>");
    const struct {
        const char* name;
        QStringList capabilities;
        QString received;
    } cases[] = {
        {"reads markup", {"body", "body-markup", "actions"},
         "Bob -- &lt;b&gt;hi&lt;/b&gt; &amp; &lt;a href=\"http://x\"&gt;y&lt;/a&gt;"},
        {"shows text as it is", {"body", "actions"}, body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotificationService& service = startService(c.capabilities);
        platform::DesktopNotifier notifier(*client_);
        // The first notice waits for no answer; once the service has said what it can, bodies follow it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier.readsMarkup() == c.capabilities.contains("body-markup"); }));
        notifier.notify(QStringLiteral("Lobby"), body);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.isEmpty(); }, 5000));
        const FakeNotificationService::Received& got = service.received.first();
        EXPECT_EQ(got.appName, "Parlo");
        EXPECT_EQ(got.replacesId, 0u);
        EXPECT_EQ(got.appIcon, "parlo");
        EXPECT_EQ(got.summary, "Lobby");
        EXPECT_EQ(got.body, c.received);
        EXPECT_TRUE(got.actions.contains("default"));
        EXPECT_EQ(got.hints.value("desktop-entry").toString(), "parlo");
        EXPECT_EQ(got.expireTimeout, -1);
        // Dropping the service connection frees its name so the next case's service can register
        // it.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
}

// Notices sends a room's arrivals through the notifier and calls the lambda on a click. The room
// must stay inactive until the default action arrives for the exact id that Notify returned.
TEST_F(NotifierTest, ClickingOurNoticeBringsTheRoomWindowForwardAndOthersNoticesDoNot)
{
    FakeNotificationService& service = startService({"body", "body-markup", "actions"});
    platform::DesktopNotifier notifier(*client_);
    QTemporaryDir home;
    QWidget room;
    room.setWindowTitle("Lobby");
    QWidget elsewhere;
    room::Notices notices(notifier, home.filePath("ParloNotices.ini"), [&] { app::bringToFront({&room}); });
    notices.watch(&room);
    for (QWidget* window : {&room, &elsewhere}) {
        window->resize(200, 100);
        window->show();
    }
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));

    notices.arrived("Lobby", {"Bob -- lunch at <12:30> & coffee?"}, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.received.isEmpty(); }, 5000));
    const FakeNotificationService::Received got = service.received.first();
    EXPECT_EQ(got.summary, "Lobby");
    EXPECT_EQ(got.body, "Bob -- lunch at &lt;12:30&gt; &amp; coffee?");
    // Saves a picture of the received notice into the screenshots folder set for the build.
    drawReceived(got, QStringLiteral(PARLO_SCREENSHOTS_DIR "/Notification.png"));

    // Another program's notice, and another action of ours, are not a click on this one.
    emit service.ActionInvoked(got.id + 100, "default");
    emit service.ActionInvoked(got.id, "reply");
    // A fixed wait, since a window that must not activate gives nothing to poll for.
    QTest::qWait(200);
    EXPECT_TRUE(elsewhere.isActiveWindow());

    emit service.ActionInvoked(got.id, "default");
    EXPECT_TRUE(QTest::qWaitForWindowActive(&room));
    // The click also clears the count of 2 given to arrived.
    EXPECT_EQ(notices.unread(), 0);
}

// notify must return at once both with no service on the bus and on a connection that never
// connected.
TEST_F(NotifierTest, WithoutAServiceOrABusNoticesGoNowhereAndNothingWaits)
{
    platform::DesktopNotifier noService(*client_);
    noService.notify("Lobby", "Bob -- hi");
    platform::DesktopNotifier noBus(QDBusConnection(QStringLiteral("not connected")));
    noBus.notify("Lobby", "Bob -- hi");
    // The answers (errors) come back on the event loop; nothing is left waiting for them.
    QTest::qWait(100);
    // Confirms the first notifier really had no service to reach.
    EXPECT_FALSE(client_->interface()->isServiceRegistered(platform::DesktopNotifier::service));
}

} // namespace

// These tests need a QApplication for the event loop and windows, but not the code-page variable
// set for the screen tests.
int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "NotifierTest.moc"
