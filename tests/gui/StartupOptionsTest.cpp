/*
 * Checks the administrator's startup options on frmRoomAdmin: the closed switch Check1 with its
 * Reason field, and the room list. Global.txt holds a first line that is either exactly "Yes",
 * meaning open, or the closing reason, followed by an empty line. Saving with Command2 writes both
 * Global.txt and Rooms.txt each time. A last case follows a closing through to users being signed
 * out and a fixed nickname taking effect.
 */
#include "AdminFixture.h"

#include "ui/Timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using StartupOptionsTest = AdminTest;

// global is written to Global.txt before the screen opens; closed and reason are what the screen
// must then show.
struct FillCase {
    const char* name;
    QByteArray global;  // empty: no global settings file
    bool closed;
    QString reason;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class StartupOptionsFillTest : public AdminTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(StartupOptionsFillTest, OpeningFillsTheGroupFromTheFiles)
{
    const FillCase& c = GetParam();
    put("Rooms.txt", "Lobby\r\nEnd of List\r\n");
    auto admin = administrator();
    // Written before openRoomAdmin, so the case checks what the screen reads when it opens.
    if (!c.global.isEmpty())
        put("Global.txt", c.global);
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);

    EXPECT_EQ(screen.Roomlist->lines().join("\r\n"), "Lobby\r\nEnd of List\r\n");
    EXPECT_EQ(screen.Check1->isChecked(), c.closed);
    EXPECT_EQ(screen.Reason->text(), c.reason);
    // The reason field and its label are enabled only while the switch is on.
    EXPECT_EQ(screen.Reason->isEnabled(), c.closed);
    EXPECT_EQ(screen.Label4->isEnabled(), c.closed);
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
    // Opening writes nothing.
    EXPECT_EQ(bytes("Global.txt"), c.global.isEmpty() ? QByteArray("<missing>") : c.global);
}

// Only an exact "Yes" first line is open, with or without the saved layout's empty line; "yes" or
// any other text closes the system and is the reason; a missing file counts as open.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupOptionsFillTest,
    ::testing::Values(FillCase{"Open", "Yes", false, ""},
                      FillCase{"OpenWithTheSavedLayout", "Yes\r\n\r\n", false, ""},
                      FillCase{"Closed", "Closed for the move\r\n\r\n", true, "Closed for the move"},
                      FillCase{"LowerCaseYesIsAReason", "yes", true, "yes"},
                      FillCase{"NoFileIsOpen", "", false, ""}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// A reason and room names written by a Windows client and by clients writing UTF-8 are shown right
// and saved back with their bytes.
TEST_F(StartupOptionsTest, AnUneditedSaveKeepsTheBytesOfReasonAndRooms)
{
    // One name is a single Latin-1 byte, the other UTF-8, and the second line ends in a bare LF.
    const QByteArray rooms = "Caf\xe9\r\nZo\xc3\xab\nEnd of List";
    put("Rooms.txt", rooms);
    put("Global.txt", "Geschlossen f\xfcr den Umzug\r\n\r\n");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    EXPECT_EQ(screen.Reason->text(), QString::fromUtf8("Geschlossen f\u00fcr den Umzug"));
    EXPECT_EQ(screen.Roomlist->toPlainText(), QString::fromUtf8("Caf\u00e9\nZo\u00eb\nEnd of List"));

    // Saving without edits writes the reason and names with their original bytes; the bare LF is
    // kept, and only a final CRLF is added.
    screen.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), "Geschlossen f\xfcr den Umzug\r\n\r\n");
    EXPECT_EQ(bytes("Rooms.txt"), rooms + "\r\n");  // a saved list always ends so
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

TEST_F(StartupOptionsTest, TheSwitchEnablesTheReasonAndClearingItEmptiesIt)
{
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    EXPECT_FALSE(screen.Reason->isEnabled());
    screen.Check1->click();
    EXPECT_TRUE(screen.Reason->isEnabled());
    EXPECT_TRUE(screen.Label4->isEnabled());
    QTest::keyClicks(screen.Reason, "Moving");
    // Switching off both disables the reason and erases what was typed.
    screen.Check1->click();
    EXPECT_FALSE(screen.Reason->isEnabled());
    EXPECT_FALSE(screen.Label4->isEnabled());
    EXPECT_EQ(screen.Reason->text(), "");
}

// check means the switch is clicked and reason typed before saving; saved is the expected
// Global.txt.
struct SwitchCase {
    const char* name;
    bool check;
    const char* reason;
    QByteArray saved;
    // After saving.
    QString reasonShown;
    bool checked;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchSavingTest : public AdminTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchSavingTest, SavesTheEnabledLineThenAnEmptyLine)
{
    const SwitchCase& c = GetParam();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    if (c.check) {
        screen.Check1->click();
        QTest::keyClicks(screen.Reason, c.reason);
    }
    screen.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), c.saved);
    EXPECT_EQ(screen.Reason->text(), c.reasonShown);
    EXPECT_EQ(screen.Check1->isChecked(), c.checked);
    EXPECT_EQ(screen.Reason->isEnabled(), c.checked);
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

// Off saves "Yes"; on saves the reason, even an empty one, which closes without a reason; a typed
// "Yes" is saved as is, so the file reads open, while the screen stays switched on with the reason
// cleared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchSavingTest,
    ::testing::Values(SwitchCase{"Cleared", false, "", "Yes\r\n\r\n", "", false},
                      SwitchCase{"CheckedWithAReason", true, "Closed for the move", "Closed for the move\r\n\r\n",
                                 "Closed for the move", true},
                      SwitchCase{"CheckedWithNoReason", true, "", "\r\n\r\n", "", true},
                      SwitchCase{"CheckedWithTheReasonYes", true, "Yes", "Yes\r\n\r\n", "", true}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(StartupOptionsTest, AReasonOfYesKeepsTheSystemOpenOnceAndClosesItAtTheNextSave)
{
    put("Rooms.txt", "Lobby\r\nEnd of List");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    screen.Check1->click();
    QTest::keyClicks(screen.Reason, "Yes");
    screen.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), QByteArray("Yes\r\n\r\n"));
    // The second save has the switch still on and the reason now empty, so it writes an empty
    // reason and closes the system.
    screen.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), QByteArray("\r\n\r\n"));
    // Both files are written on every save.
    EXPECT_EQ(bytes("Rooms.txt"), QByteArray("Lobby\r\nEnd of List\r\n"));
}

TEST_F(StartupOptionsTest, TheSavedRoomListIsWhatTheSignInScreenOffers)
{
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    EXPECT_EQ(screen.Roomlist->lines().join("\r\n"), "End of List");
    // "Hidden" follows "End of List", so the sign-in screen must not offer it.
    screen.Roomlist->setPlainText("Lobby\nProjects\nEnd of List\nHidden");
    screen.Command2->click();

    auto ann = client("ann");
    ann->start();
    QComboBox* rooms = ann->login().Chatroom;
    ASSERT_EQ(rooms->count(), 2);
    EXPECT_EQ(rooms->itemText(0), "Lobby");
    EXPECT_EQ(rooms->itemText(1), "Projects");
}

// The administrator closes the system: a user in a room is taken out at the next access check and
// sees the reason, as is a user on the sign-in screen; the administrator opens it again; a fixed
// nickname holds from the user's next start.
TEST_F(StartupOptionsTest, AnAdministratorClosesAndReopensTheSystemAndFixesANickname)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    auto bob = client("bob");
    bob->start();
    auto admin = administrator();

    admin::frmRoomAdmin& rooms = openRoomAdmin(*admin);
    rooms.Check1->click();
    QTest::keyClicks(rooms.Reason, "Closed for the move to the new office");
    rooms.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), QByteArray("Closed for the move to the new office\r\n\r\n"));

    // The access check runs on the sign-in screen's Timer1, ticked here even for ann in the room;
    // each user gets exactly one box with the reason, and their program ends.
    for (Client* user : {ann.get(), bob.get()}) {
        EXPECT_TRUE(user->login().Timer1->tick());
        ASSERT_EQ(user->dialogs.shown.size(), 1);
        EXPECT_EQ(user->dialogs.shown[0].text, "Closed for the move to the new office");
        EXPECT_TRUE(user->ended());
    }
    // Taking ann out writes her leaving at the top of the transcript and empties the member list.
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith(" -- Ann has left this room. --\r\n"));
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List\r\n"));
    // The administrator's own program goes on.
    EXPECT_FALSE(admin->ended());

    // Switching off and saving reopens the system by writing "Yes".
    rooms.Check1->click();
    rooms.Command2->click();
    EXPECT_EQ(bytes("Global.txt"), QByteArray("Yes\r\n\r\n"));
    rooms.Command3->click();
    EXPECT_TRUE(admin->login().isVisible());

    admin::UserAdmin& users = openUserAdmin(*admin);
    clickEntry(users.UsrLst, "bob.txt");
    // With NoNick on, the saved nickname becomes the first line of bob's user file.
    users.NoNick->click();
    QTest::keyClicks(users.DefaultNick, "Robert");
    users.CommandButton4->click();
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("Robert\r\n0\r\n1"));

    // A new program for bob, since the fixed nickname is read at start: it fills and locks Nick,
    // and the typed "ignored" is replaced by Robert in the member list.
    auto bobAgain = client("bob");
    bobAgain->start();
    EXPECT_FALSE(bobAgain->ended());
    EXPECT_EQ(bobAgain->login().Nick->text(), "Robert");
    EXPECT_FALSE(bobAgain->login().Nick->isEnabled());
    bobAgain->enter("ignored", "Lobby");
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("Robert (bob)\r\nEnd of List\r\n"));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

} // namespace
