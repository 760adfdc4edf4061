// The keyboard as a person uses it: Escape leaves the small windows as their Cancel or exit button
// does, and Return in any box of room creation presses OK.
#include "AdminFixture.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "startup/EnterPW.h"
#include "startup/Login.h"
#include "startup/NewRoom.h"

#include <QApplication>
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
