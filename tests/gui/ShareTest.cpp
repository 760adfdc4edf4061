// Programs on the Samba share: the share that needs a user, and a share lost while a user is in
// a room.
#include "GuiFixture.h"
#include "SambaFixture.h"

#include "ui/QtDialogs.h"
#include "ui/ShareLoginDialog.h"
#include "ui/Timer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <signal.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QString userShare = QStringLiteral("\\\\127.0.0.1\\parlo-user");

class ShareLoginTest : public GuiTest {
protected:
    void SetUp() override { place_ = shareStore(samba, "parlo-user", true); }

    ui::ShareLogin right() const { return {samba.user(), "", samba.password()}; }

    SambaServer& samba = SambaServer::shared();
};

TEST_F(ShareLoginTest, AUserShareAsksOnceThroughTheDialogAndThenChats)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    auto bob = client("bob");
    ann->dialogs.shareLogins = {right()};
    bob->dialogs.shareLogins = {right()};
    ann->start();
    bob->start();
    ASSERT_TRUE(ann->login().isVisible()) << ann->dialogs.texts().join('\n').toStdString();
    ASSERT_TRUE(bob->login().isVisible()) << bob->dialogs.texts().join('\n').toStdString();

    ann->enter("Ann", "Lobby");
    bob->enter("Bob", "Lobby");
    ann->chat().Say->setText("hello");
    ann->chat().CommandButton1->click();
    EXPECT_TRUE(bob->chat().Timer1->tick());
    EXPECT_TRUE(bob->chat().said().startsWith("Ann -- hello\r\n -- Bob has joined this room. --\r\n"));
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray("Ann -- hello\r\n"
                                                    " -- Bob has joined this room. --\r\n"
                                                    " -- Ann has joined this room. --\r\n"
                                                    " -- Chatroom created by Ann --"));

    EXPECT_EQ(ann->dialogs.sharesAsked, QStringList{userShare});
    EXPECT_EQ(bob->dialogs.sharesAsked, QStringList{userShare});
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(bob->dialogs.shown.isEmpty()) << bob->dialogs.texts().join('\n').toStdString();
}

// With the store on its own thread the question comes from there: it is asked on the windows'
// thread, with the one-thread guard held, while the window waits for the store; the answer lets
// the sign-in go on.
TEST_F(ShareLoginTest, AskedFromTheStoreThreadTheLoginOpensOnTheWindowsThread)
{
    running_.storeThread = true;
    auto ann = client("ann");
    ann->dialogs.shareLogins = {right()};
    bool onWindowsThread = false;
    bool busyWhileAsking = false;
    ann->dialogs.whileLoginOpen = [&] {
        onWindowsThread = QThread::currentThread() == qApp->thread();
        busyWhileAsking = ann->program().oneThread().busy();
    };
    ann->start();
    EXPECT_TRUE(ann->login().isVisible()) << ann->dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(ann->dialogs.sharesAsked, QStringList{userShare});
    EXPECT_TRUE(onWindowsThread);
    EXPECT_TRUE(busyWhileAsking);
    EXPECT_EQ(bytes("Users/ann.txt"), QByteArray("1\r\n0\r\n1"));
}

// A keyring that keeps its entries from one program to the next, as the desktop's does.
struct MemoryKeyring : store::SmbKeyring {
    std::optional<store::SmbCredentials> load(const QString& shareKey) override
    {
        return entries.contains(shareKey) ? std::optional(entries[shareKey]) : std::nullopt;
    }
    void save(const QString& shareKey, const store::SmbCredentials& credentials) override
    {
        entries[shareKey] = credentials;
    }
    void forget(const QString& shareKey) override { entries.remove(shareKey); }

    QMap<QString, store::SmbCredentials> entries;
};

TEST_F(ShareLoginTest, RememberedPasswordSignsInUnaskedAndOneTheShareRefusesIsAskedForAndReplaced)
{
    auto keyring = std::make_shared<MemoryKeyring>();
    const auto startAnn = [&](std::deque<std::optional<ui::ShareLogin>> answers) {
        auto ann = client("ann");
        ann->backends().setKeyring(keyring);
        ann->dialogs.shareLogins = std::move(answers);
        ann->start();
        EXPECT_TRUE(ann->login().isVisible()) << ann->dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
        return ann->dialogs.sharesAsked;
    };
    ui::ShareLogin remembered = right();
    remembered.remember = true;

    // Ticked: kept once the share accepted it, and the next start asks nothing.
    EXPECT_EQ(startAnn({remembered}), QStringList{userShare});
    ASSERT_EQ(keyring->entries.size(), 1);
    EXPECT_EQ(keyring->entries.first().user, samba.user());
    EXPECT_EQ(keyring->entries.first().password, samba.password());
    EXPECT_EQ(startAnn({}), QStringList{});

    // The password was changed since: asked for at once, and the new one replaces the old.
    keyring->entries.first().password = "the password of last year";
    EXPECT_EQ(startAnn({remembered}), QStringList{userShare});
    EXPECT_EQ(keyring->entries.first().password, samba.password());

    // Asked again and not ticked: the keyring forgets it.
    keyring->entries.first().password = "the password of last year";
    EXPECT_EQ(startAnn({right()}), QStringList{userShare});
    EXPECT_TRUE(keyring->entries.isEmpty());
}

struct RefusedCase {
    const char* name;
    const char* password;  // the password first given with the server's user; nullptr: Cancel
    const char* reason;                   // what the message says
};

void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedLoginTest : public ShareLoginTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLoginTest, IsReportedWritesNothingAndTheNextTryAsksAgain)
{
    auto ann = client("ann");
    if (GetParam().password)
        ann->dialogs.shareLogins = {ui::ShareLogin{samba.user(), "", GetParam().password}};
    bool busyWhileAsking = false;
    bool tickedWhileAsking = true;
    ann->dialogs.whileLoginOpen = [&] {
        busyWhileAsking = ann->program().oneThread().busy();
        ann->chat().Timer2->setEnabled(true);
        tickedWhileAsking = ann->chat().Timer2->tick();
        ann->chat().Timer2->setEnabled(false);
    };
    ann->start();

    EXPECT_TRUE(busyWhileAsking);
    EXPECT_FALSE(tickedWhileAsking);
    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::Critical);
    EXPECT_TRUE(ann->dialogs.shown[0].text.contains(GetParam().reason)) << ann->dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(ann->dialogs.shown[0].text.contains(userShare)) << ann->dialogs.shown[0].text.toStdString();
    // Back at the path entry, the path kept; nothing written on the share.
    EXPECT_TRUE(ann->splash().TextBox1->isVisible());
    EXPECT_EQ(ann->splash().TextBox1->text(), root());
    EXPECT_EQ(readFile(ann->settingsPath), root().toUtf8());
    EXPECT_FALSE(ann->login().isVisible());
    EXPECT_FALSE(exists("Global.txt"));
    EXPECT_FALSE(exists("Users/ann.txt"));

    // Trying again asks again, and the right answer signs in.
    ann->dialogs.whileLoginOpen = nullptr;
    ann->dialogs.shareLogins = {right()};
    ann->splash().Command1->click();
    EXPECT_EQ(ann->dialogs.sharesAsked, QStringList({userShare, userShare}));
    EXPECT_TRUE(ann->login().isVisible());
    EXPECT_EQ(bytes("Users/ann.txt"), QByteArray("1\r\n0\r\n1"));
    EXPECT_EQ(ann->dialogs.shown.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedLoginTest,
    ::testing::Values(RefusedCase{"Cancelled", nullptr, "lets no guests in"},
                      RefusedCase{"WrongPassword", "not the password", "user name or password was not accepted"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// The share goes away while a user is in a room.
struct Loss {
    const char* name;
    int signal;          // SIGKILL: the server is gone at once; SIGSTOP: it no longer answers; 0: it
                         // is stopped in order
    const char* reason;  // what the status line says
};

void PrintTo(const Loss& loss, std::ostream* out)
{
    *out << loss.name;
}

class LostShareInRoomTest : public GuiTest, public ::testing::WithParamInterface<Loss> {
protected:
    void SetUp() override { place_ = shareStore(*samba, "parlo", false, 1500); }

    std::unique_ptr<SambaServer> samba = SambaServer::startOwn();
};

TEST_P(LostShareInRoomTest, ThePollsTellItInTheStatusLineAndTheUserStaysInTheRoom)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    ASSERT_TRUE(ann->chat().Timer1->tick());
    const QByteArray transcript = bytes("Rooms/Lobby.txt");
    const QByteArray members = bytes("Lists/Lobby.txt");
    const QString shown = ann->chat().said();

    if (GetParam().signal)
        samba->signalAll(GetParam().signal);
    else
        samba->stop();
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(ann->chat().Timer1->tick());
        EXPECT_TRUE(ann->chat().Timer2->tick());
    }

    // Told in the room's status line, never in a box: a box would hold up the room until answered.
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
    const QString message = ann->chat().status();
    EXPECT_TRUE(message.contains("Lobby.txt")) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().reason)) << message.toStdString();
    EXPECT_TRUE(message.endsWith("Parlo keeps trying.")) << message.toStdString();
    // Still in the room, the transcript as last read.
    EXPECT_TRUE(ann->chat().isVisible());
    EXPECT_FALSE(ann->login().isVisible());
    EXPECT_TRUE(ann->chat().Timer1->isEnabled());
    EXPECT_TRUE(ann->chat().Timer2->isEnabled());
    EXPECT_EQ(ann->chat().said(), shown);

    if (GetParam().signal)
        samba->signalAll(SIGKILL);
    samba->stop();
    ASSERT_TRUE(samba->start());
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), transcript);
    EXPECT_EQ(bytes("Lists/Lobby.txt"), members);

    // Back: the polls work again without a word, and so does posting.
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_TRUE(ann->chat().Timer2->tick());
    ann->chat().Say->setText("back");
    ann->chat().CommandButton1->click();
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), "Ann -- back\r\n" + transcript);
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_TRUE(ann->chat().said().startsWith("Ann -- back\r\n"));
    EXPECT_EQ(ann->chat().status(), "The share answers again.");
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();

    // Lost again later: told again.
    samba->signalAll(SIGKILL);
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_TRUE(ann->chat().Timer2->tick());
    EXPECT_TRUE(ann->chat().status().contains("cannot be reached")) << ann->chat().status().toStdString();
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join("\n").toStdString();
    samba->stop();
    ASSERT_TRUE(samba->start());
}

INSTANTIATE_TEST_SUITE_P(, LostShareInRoomTest,
                         ::testing::Values(Loss{"ServerGone", SIGKILL, "cannot be reached"},
                                           Loss{"ServerSilent", SIGSTOP, "did not answer within 2 seconds"},
                                           Loss{"ServerStopped", 0, "cannot be reached"}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

// The real dialog, driven by its controls.
TEST(ShareLoginDialogTest, AsksForNameDomainAndAMaskedPassword)
{
    ui::ShareLoginDialog dialog(userShare);
    EXPECT_EQ(dialog.windowTitle(), "Log In to " + userShare);
    EXPECT_TRUE(dialog.Prompt->text().contains(userShare));
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);
    QPushButton* logIn = dialog.Buttons->button(QDialogButtonBox::Ok);
    EXPECT_EQ(logIn->text(), "&Log In");
    EXPECT_FALSE(logIn->isEnabled());  // no name: a guest, whom the share refused

    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTest::keyClicks(dialog.UserName, "ann");
    EXPECT_TRUE(logIn->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(dialog.Domain->hasFocus());
    QTest::keyClicks(dialog.Domain, "OFFICE");
    QTest::keyClick(&dialog, Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(dialog.Password->hasFocus());
    QTest::keyClicks(dialog.Password, "s3cret");
    EXPECT_EQ(dialog.answer().user, "ann");
    EXPECT_EQ(dialog.answer().domain, "OFFICE");
    EXPECT_EQ(dialog.answer().password, "s3cret");
    EXPECT_FALSE(dialog.answer().remember);
    QTest::keyClick(&dialog, Qt::Key_R, Qt::AltModifier);  // a mnemonic clicks a moment later
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.answer().remember; }, 1000));
}

// Through QtDialogs, as the program asks: Log In gives the answer, Cancel gives nothing.
TEST(ShareLoginDialogTest, QtDialogsGiveTheAnswerOrNothing)
{
    ui::QtDialogs dialogs;
    for (const bool accept : {true, false}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<ui::ShareLoginDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->UserName->setText("ann");
            dialog->Password->setText("s3cret");
            dialog->Buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        const std::optional<ui::ShareLogin> login = dialogs.shareLogin(userShare);
        ASSERT_EQ(login.has_value(), accept);
        if (accept) {
            EXPECT_EQ(login->user, "ann");
            EXPECT_EQ(login->domain, "");
            EXPECT_EQ(login->password, "s3cret");
        }
    }
}

} // namespace
