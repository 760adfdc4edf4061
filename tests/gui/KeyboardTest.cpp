// The keyboard as a person uses it: Escape leaves the small windows as their Cancel or exit button
// does, and Return in any box of room creation presses OK.
#include "AdminFixture.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "startup/EnterPW.h"
#include "startup/Login.h"
#include "startup/NewRoom.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

namespace {

using KeyboardTest = AdminTest;

// Escape reaches the window the user works in.
void pressEscapeIn(QWidget* window)
{
    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Escape);
}

TEST_F(KeyboardTest, EscapeCancelsRoomCreationAndThePasswordPrompt)
{
    makeRoom("Vault", "Ann");
    put("Rooms/PW/Vault.txt", "secret");
    auto ann = client("ann");
    ann->start();

    ann->dialogs.answers = {ui::Answer::Yes};
    ann->enter("Ann", "Attic");
    startup::NewRoom& newRoom = ann->program().newRoom();
    ASSERT_TRUE(newRoom.isVisible());
    pressEscapeIn(&newRoom);
    EXPECT_FALSE(newRoom.isVisible());
    EXPECT_FALSE(exists("Rooms/Attic.txt"));

    ann->enter("Ann", "Vault");
    startup::EnterPW& prompt = ann->program().enterPW();
    ASSERT_TRUE(prompt.isVisible());
    pressEscapeIn(&prompt);
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_FALSE(ann->chat().isVisible());
    EXPECT_TRUE(ann->login().isVisible());
}

TEST_F(KeyboardTest, EscapeLeavesTheAdministrationScreens)
{
    auto admin = administrator();
    admin::UserAdmin& users = openUserAdmin(*admin);
    ASSERT_TRUE(users.isVisible());
    pressEscapeIn(&users);
    EXPECT_FALSE(users.isVisible());

    admin::frmRoomAdmin& rooms = openRoomAdmin(*admin);
    ASSERT_TRUE(rooms.isVisible());
    pressEscapeIn(&rooms);
    EXPECT_FALSE(rooms.isVisible());
    EXPECT_TRUE(admin->login().isVisible());
}

// The two administration entry points of the sign-in screen, a caption and a picture, are reached by
// Tab, show that they have the focus, and open their screens with Return or Space.
TEST_F(KeyboardTest, TheAdministrationEntryPointsWorkFromTheKeyboard)
{
    auto admin = administrator();
    startup::Login& login = admin->login();
    QApplication::setActiveWindow(&login);
    for (QWidget* entry : std::initializer_list<QWidget*>{login.Label1, login.Image5}) {
        const QImage unfocused = entry->grab().toImage();
        login.Command2->setFocus();
        while (!entry->hasFocus() && QApplication::focusWidget() != login.Nick)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(entry->hasFocus()) << entry->objectName().toStdString();
        EXPECT_NE(entry->grab().toImage(), unfocused) << "no focus mark on " << entry->objectName().toStdString();
    }

    login.Image5->setFocus();
    QTest::keyClick(login.Image5, Qt::Key_Space);
    EXPECT_TRUE(admin->program().userAdmin().isVisible());
    admin->program().userAdmin().Command1->click();

    login.Label1->setFocus();
    QTest::keyClick(login.Label1, Qt::Key_Return);
    EXPECT_TRUE(admin->program().roomAdmin().isVisible());
}

TEST_F(KeyboardTest, ReturnInAnyBoxOfRoomCreationCreatesTheRoom)
{
    for (const QString box : {"RoomName", "PW1", "PW2"}) {
        const QString room = "Room" + box;
        auto ann = client("ann");
        ann->start();
        ann->dialogs.answers = {ui::Answer::Yes};
        ann->enter("Ann", room);
        startup::NewRoom& newRoom = ann->program().newRoom();
        ASSERT_TRUE(newRoom.isVisible()) << box.toStdString();
        QApplication::setActiveWindow(&newRoom);
        QTest::keyClick(newRoom.findChild<QLineEdit*>(box), Qt::Key_Return);
        EXPECT_TRUE(exists("Rooms/" + room + ".txt")) << box.toStdString();
        EXPECT_FALSE(newRoom.isVisible()) << box.toStdString();
    }
}

} // namespace
