/*
 * Drives the room administration screen against files put in the store: the room list, opening a
 * room into its transcript, member and password boxes, the timed refresh, saving, and leaving.
 * RoomAdminTest prepares Lobby with a newest-first transcript, a two-member list ending in the
 * terminator line and a two-line password file. openLobby opens the screen and selects Lobby.txt.
 * Tests read the results back as bytes and check that no dialog was shown unless a failure is
 * meant to be reported. A parameterised suite checks that member lists and the room list are saved
 * with one terminator line.
 */
#include "AdminFixture.h"

#include "ui/Timer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class RoomAdminTest : public AdminTest {
protected:
    // Lobby with a transcript, two members and a password of several lines; the administrator
    // has the room administration open with Lobby selected.
    admin::frmRoomAdmin& openLobby(Client& admin)
    {
        admin::frmRoomAdmin& screen = openRoomAdmin(admin);
        clickEntry(screen.roomselect, "Lobby.txt");
        return screen;
    }
    void putLobby()
    {
        put("Rooms/Lobby.txt", transcript);
        put("Lists/Lobby.txt", members);
        // The second line shows that only the first line is taken as the password.
        put("Rooms/PW/Lobby.txt", "abc\r\nsecond line\r\n");
    }

    // Newest line first, CR LF between lines and none after the last.
    const QByteArray transcript = "Bob -- hi\r\n -- Bob has joined this room. --\r\n -- Chatroom created by Ann --";
    const QByteArray members = "Bob (bob)\r\nAnn (ann)\r\nEnd of List";
};

// The controls that act on a selected room: off until one is chosen, on while it is open.
QList<QWidget*> roomControls(admin::frmRoomAdmin& s)
{
    return {s.Label5, s.Label6, s.Label2, s.RoomContent, s.UserList, s.Password, s.Command1, s.SaveData};
}

TEST_F(RoomAdminTest, OpeningFromTheSignInScreenListsTheRoomsAndNothingIsOpenYet)
{
    putLobby();
    // Projects.TXT shows that the extension is matched regardless of case.
    put("Rooms/Projects.TXT", " -- Chatroom created by Carol --");
    put("Rooms/notes.dat", "not a room");
    put("Rooms/Lobby.txt.parlo-lock", "");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);

    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(admin->login().isVisible());
    EXPECT_EQ(screen.windowTitle(), "Chatroom Administration");
    EXPECT_EQ(screen.Label1->text(), "Chatroom Admin");
    EXPECT_EQ(screen.RoomAdmin->text(), "Use this feature to change room passwords, view room activity and user lists.");
    EXPECT_EQ(screen.Label7->text(), "Current room list (shown when Parlo is started:");
    EXPECT_EQ(screen.Check1->text(), "Completely disable all access to Parlo, with the exception of Administrators.");
    EXPECT_EQ(screen.Command2->text(), "Save Startup &Options");
    EXPECT_EQ(screen.SaveData->text(), "&Save Data");
    EXPECT_EQ(screen.Command3->text(), "&Exit Room Admin");
    // Text1 holds the refresh period in seconds; this default of 3 gives the 3000 ms interval seen
    // once a room opens.
    EXPECT_EQ(screen.Text1->text(), "3");
    // Room transcripts only: not the password folder, other files or lock files.
    EXPECT_EQ(entries(screen.roomselect), QStringList({"Lobby.txt", "Projects.TXT"}));
    for (QWidget* control : roomControls(screen))
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // No room is selected yet, so nothing is refreshed.
    EXPECT_FALSE(screen.Timer1->isEnabled());

    // A room created meanwhile is listed from the next opening on.
    put("Rooms/Later.txt", " -- Chatroom created by Ann --");
    screen.Command3->click();
    // openRoomAdmin gives back the same screen object, so screen still refers to it.
    openRoomAdmin(*admin);
    EXPECT_EQ(entries(screen.roomselect), QStringList({"Later.txt", "Lobby.txt", "Projects.TXT"}));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

TEST_F(RoomAdminTest, ARoomOpensWithItsTranscriptMembersAndFirstPasswordLine)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);

    for (QWidget* control : roomControls(screen))
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // Opening a room starts the refresh at Text1's period.
    EXPECT_TRUE(screen.Timer1->isEnabled());
    EXPECT_EQ(screen.Timer1->interval(), 3000);
    // lines() keeps the file's lines, so joining them with CR LF must give the file back;
    // toPlainText shows the same lines with plain newlines.
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), QString::fromUtf8(transcript));
    EXPECT_EQ(screen.RoomContent->toPlainText(), "Bob -- hi\n -- Bob has joined this room. --\n -- Chatroom created by Ann --");
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), QString::fromUtf8(members));
    // Only the first line of the password file appears, and masked.
    EXPECT_EQ(screen.Password->text(), "abc");
    EXPECT_EQ(screen.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());

    // Another room: its own texts, and no password where it has none.
    put("Rooms/Open.txt", " -- Chatroom created by Ann --");
    put("Lists/Open.txt", "End of List");
    // The room list is read again by hand so that the room put after opening can be selected.
    screen.readRoomselect();
    clickEntry(screen.roomselect, "Open.txt");
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), " -- Chatroom created by Ann --");
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), "End of List");
    EXPECT_EQ(screen.Password->text(), "");
}

TEST_F(RoomAdminTest, EachRefreshReplacesTheBoxesWithTheFiles)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);

    // Unsaved edits to both boxes, to show that a refresh replaces them with the files.
    screen.RoomContent->setPlainText("an edit not saved");
    screen.UserList->setPlainText("");
    // The list file gains a first line, so the refresh has a change to show.
    put("Lists/Lobby.txt", "Carol (carol)\r\n" + members);
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), QString::fromUtf8(transcript));
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), "Carol (carol)\r\n" + QString::fromUtf8(members));

    // An unchanged file leaves the view alone, so the reader's place in it is kept.
    QTextCursor cursor = screen.RoomContent->textCursor();
    cursor.setPosition(5);
    screen.RoomContent->setTextCursor(cursor);
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(screen.RoomContent->textCursor().position(), 5);

    // A transcript that stays empty is an emptied room and is shown so; a member list caught empty
    // is being written (or damaged) and keeps what is shown.
    put("Rooms/Lobby.txt", "");
    put("Lists/Lobby.txt", "");
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), "");
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), "Carol (carol)\r\n" + QString::fromUtf8(members));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

// Lines from a Windows client and from clients writing UTF-8, a bare LF, no final line end: shown
// right, left alone by the refresh, and saved back byte for byte when nobody edited them.
TEST_F(RoomAdminTest, AnUneditedSaveKeepsEveryByte)
{
    // Lines ending in LF and in CR LF alike, with the last line unended; the list's first line
    // also ends in a bare LF.
    const QByteArray mixed = "Ren\xe9 -- Gr\xfc\xdf" "e\nZo\xc3\xab -- \xe2\x9c\x93\r\n -- Chatroom created by Ren\xe9 --";
    const QByteArray list = "Ren\xe9 (rene)\nZo\xc3\xab (zoe)\r\nEnd of List";
    put("Rooms/Lobby.txt", mixed);
    put("Lists/Lobby.txt", list);
    put("Rooms/PW/Lobby.txt", "caf\xe9");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    EXPECT_EQ(screen.RoomContent->toPlainText(),
              QString::fromUtf8("Ren\u00e9 -- Gr\u00fc\u00dfe\nZo\u00eb -- \u2713\n -- Chatroom created by Ren\u00e9 --"));
    EXPECT_EQ(screen.UserList->toPlainText(), QString::fromUtf8("Ren\u00e9 (rene)\nZo\u00eb (zoe)\nEnd of List"));
    EXPECT_EQ(screen.Password->text(), QString::fromUtf8("caf\u00e9"));

    // File and box agree: the refresh leaves the box, and the reader's place in it, alone.
    QTextCursor cursor = screen.RoomContent->textCursor();
    cursor.setPosition(5);
    screen.RoomContent->setTextCursor(cursor);
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(screen.RoomContent->textCursor().position(), 5);

    // Nothing was edited, so each file must come back exactly as put.
    screen.SaveData->click();
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), mixed);
    EXPECT_EQ(bytes("Lists/Lobby.txt"), list + "\r\n");  // a saved list always ends so
    EXPECT_EQ(bytes("Rooms/PW/Lobby.txt"), "caf\xe9");

    // A line pasted in: written by the rule with CR LF; every other line keeps its bytes.
    cursor.setPosition(0);
    screen.RoomContent->setTextCursor(cursor);
    // The pasted line goes in front, where the newest line stands.
    screen.RoomContent->insertPlainText(QString::fromUtf8("Ann -- \u2713 Zo\u00eb\n"));
    screen.SaveData->click();
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), "Ann -- \xe2\x9c\x93 Zo\xc3\xab\r\n" + mixed);
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

TEST_F(RoomAdminTest, Text1SetsTheRefreshPeriod)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);

    struct Step {
        const char* typed;
        const char* shown;  // the text afterwards
        int periodMs;       // 0: stopped
    };
    // From the cases: a whole number up to 60, or a decimal such as 1.5 or 0.25, gives that many
    // seconds. 0, negative, empty or non-numeric text stops the timer. A leading number, as in " 7
    // seconds", is used. Anything above 60 (61, 1e9, 60.4) resets the box to 3 and the period to
    // 3000.
    const Step steps[] = {
        {"60", "60", 60000}, {"61", "3", 3000},   {"0", "0", 0},           {"10", "10", 10000},
        {"abc", "abc", 0},   {"1.5", "1.5", 1500}, {"-5", "-5", 0},        {" 7 seconds", " 7 seconds", 7000},
        {"", "", 0},         {"0.25", "0.25", 250}, {"1e9", "3", 3000},     {"60.4", "3", 3000},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        // selectAll makes the typed text replace the old one.
        screen.Text1->selectAll();
        QTest::keyClicks(screen.Text1, step.typed);
        // The empty step types nothing, so the box is cleared explicitly.
        if (!*step.typed)
            screen.Text1->clear();
        EXPECT_EQ(screen.Text1->text(), step.shown);
        EXPECT_EQ(screen.refreshPeriod(), step.periodMs);
        EXPECT_EQ(screen.Timer1->isEnabled(), step.periodMs > 0);
        if (step.periodMs > 0) {
            EXPECT_EQ(screen.Timer1->interval(), step.periodMs);
        }
    }

    // The period also holds for the next room, and leaving stops the ticks whatever it is.
    screen.Text1->setText("5");
    screen.Command3->click();
    EXPECT_FALSE(screen.Timer1->isEnabled());
    // tick returns false while the timer is stopped, so no refresh runs after leaving.
    EXPECT_FALSE(screen.Timer1->tick());
    openLobby(*admin);
    EXPECT_TRUE(screen.Timer1->isEnabled());
    EXPECT_EQ(screen.Timer1->interval(), 5000);
}

TEST_F(RoomAdminTest, ShowPasswordTogglesOnlyTheDisplay)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    EXPECT_EQ(screen.Command1->text(), "&Show Password");

    screen.Command1->click();
    EXPECT_EQ(screen.Password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(screen.Command1->text(), "&Hide Password");
    screen.Command1->click();
    EXPECT_EQ(screen.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(screen.Command1->text(), "&Show Password");
    EXPECT_EQ(screen.Password->text(), "abc");
    // Masked with stars.
    EXPECT_EQ(screen.Password->displayText(), "***");
    // The toggle writes nothing: the file keeps both its lines.
    EXPECT_EQ(bytes("Rooms/PW/Lobby.txt"), QByteArray("abc\r\nsecond line\r\n"));
}

TEST_F(RoomAdminTest, SavingUneditedBoxesGivesTheSameBytesExceptTheListsLineEnd)
{
    // Three transcripts: no final line end, an empty line inside plus a final CR LF, and non-ASCII
    // UTF-8 text. Each must be written back unchanged.
    for (const QByteArray& stored : {QByteArray("Bob -- hi\r\n -- Chatroom created by Ann --"),
                                     QByteArray("Bob -- hi\r\n\r\n -- Chatroom created by Ann --\r\n"),
                                     QByteArray("Ann -- caf\xc3\xa9\xc2\xa0open\r\n -- Chatroom created by Ann --")}) {
        SCOPED_TRACE(stored.toStdString());
        // Each round starts from the full Lobby and a new administrator, so the password file has
        // two lines again before the save trims it to one.
        putLobby();
        put("Rooms/Lobby.txt", stored);
        auto admin = administrator();
        admin::frmRoomAdmin& screen = openLobby(*admin);
        screen.SaveData->click();
        EXPECT_EQ(bytes("Rooms/Lobby.txt"), stored);
        EXPECT_EQ(bytes("Rooms/PW/Lobby.txt"), QByteArray("abc"));  // the first line, with no line end
        EXPECT_EQ(bytes("Lists/Lobby.txt"), members + "\r\n");      // the terminator line is not doubled
        EXPECT_TRUE(admin->dialogs.shown.isEmpty());
    }
}

TEST_F(RoomAdminTest, SavingWritesTheEditedTextsWithCrLfAndThePasswordAlone)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);

    screen.RoomContent->clear();
    QTest::keyClicks(screen.RoomContent, "one");
    QTest::keyClick(screen.RoomContent, Qt::Key_Return);
    QTest::keyClicks(screen.RoomContent, "two");
    // Return and Shift+Return both end a line in the box, and both are saved as CR LF.
    QTest::keyClick(screen.RoomContent, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(screen.RoomContent, "three");
    screen.UserList->setPlainText("Bob (bob)");
    screen.Password->setText("new secret");
    screen.SaveData->click();

    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray("one\r\ntwo\r\nthree"));
    EXPECT_EQ(bytes("Rooms/PW/Lobby.txt"), QByteArray("new secret"));
    // A list without the terminator gets it appended, with no line end after it.
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("Bob (bob)\r\nEnd of List"));
}

TEST_F(RoomAdminTest, AnEmptyPasswordRemovesThePasswordFileAndTheMembersAreStillSaved)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    // With the password cleared the file goes away, and the emptied member list is saved as the
    // terminator alone.
    screen.Password->clear();
    screen.UserList->setPlainText("");
    screen.SaveData->click();
    EXPECT_FALSE(exists("Rooms/PW/Lobby.txt"));
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List"));
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), transcript);

    // Saving a room that has no password deletes nothing and writes no password file.
    screen.SaveData->click();
    EXPECT_FALSE(exists("Rooms/PW/Lobby.txt"));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());

    // The room is now entered without the prompt.
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    EXPECT_TRUE(ann->chat().isVisible());
}

struct ListCase {
    const char* name;
    QString boxText;  // as the box holds it, "\n" between lines
    QByteArray saved;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// The terminator counts only as a whole line in exact case. When such a line is present anywhere,
// the text is saved as it is with a final CR LF; otherwise "End of List" is appended as a last
// line with no line end. An empty box saves the terminator alone.
const ListCase listCases[] = {
    {"NoTerminator", "Lobby\nProjects", "Lobby\r\nProjects\r\nEnd of List"},
    {"TerminatorLine", "Lobby\nProjects\nEnd of List", "Lobby\r\nProjects\r\nEnd of List\r\n"},
    {"Empty", "", "End of List"},
    {"WordsOnlyInsideALine", "Meet at the End of List cafe", "Meet at the End of List cafe\r\nEnd of List"},
    {"LowerCaseTerminator", "Lobby\nend of list", "Lobby\r\nend of list\r\nEnd of List"},
    {"RoomsAfterTheTerminator", "Lobby\nEnd of List\nLater", "Lobby\r\nEnd of List\r\nLater\r\n"},
};

class ListSavingTest : public RoomAdminTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListSavingTest, MemberListGetsOneTerminatorLine)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    screen.UserList->setPlainText(GetParam().boxText);
    screen.SaveData->click();
    EXPECT_EQ(bytes("Lists/Lobby.txt"), GetParam().saved);
}

// The same rule holds for Rooms.txt, written from the Roomlist box by Save Startup Options.
TEST_P(ListSavingTest, RoomListGetsOneTerminatorLine)
{
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openRoomAdmin(*admin);
    screen.Roomlist->setPlainText(GetParam().boxText);
    screen.Command2->click();
    EXPECT_EQ(bytes("Rooms.txt"), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSavingTest, ::testing::ValuesIn(listCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST_F(RoomAdminTest, AMissingMemberListIsReportedOnceAndNothingIsSavedUntilItIsRead)
{
    putLobby();
    // Removed straight from the folder after putLobby, so the room exists without its list.
    ASSERT_TRUE(QFile::remove(file("Lists/Lobby.txt")));
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);

    ASSERT_EQ(admin->dialogs.shown.size(), 1);
    EXPECT_TRUE(admin->dialogs.shown[0].text.contains("Lobby.txt"));
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), QString::fromUtf8(transcript));
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), "");
    // Save is off while the list is unread, so an empty member box cannot be written as the list.
    EXPECT_FALSE(screen.SaveData->isEnabled());
    // Three more failing refreshes add no dialog.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(admin->dialogs.shown.size(), 1);
    EXPECT_FALSE(exists("Lists/Lobby.txt"));

    // Once the list is back, the refresh shows it and saving is possible again.
    put("Lists/Lobby.txt", members);
    // One tick both shows the list and turns Save back on, with no new dialog.
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_EQ(screen.UserList->lines().join("\r\n"), QString::fromUtf8(members));
    EXPECT_TRUE(screen.SaveData->isEnabled());
    EXPECT_EQ(admin->dialogs.shown.size(), 1);

    // And a later failure is reported again, once.
    ASSERT_TRUE(QFile::remove(file("Rooms/Lobby.txt")));
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_TRUE(screen.Timer1->tick());
    ASSERT_EQ(admin->dialogs.shown.size(), 2);
    EXPECT_TRUE(admin->dialogs.shown[1].text.contains("Lobby.txt"));
    EXPECT_FALSE(exists("Rooms/Lobby.txt"));
    // A failing refresh leaves the screen open.
    EXPECT_TRUE(screen.isVisible());
}

TEST_F(RoomAdminTest, AnEmptyTranscriptIsShownEmptyAndCanBeSaved)
{
    putLobby();
    // An empty transcript is a readable file, unlike a missing one, so Save stays on across a
    // refresh.
    put("Rooms/Lobby.txt", "");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), "");
    EXPECT_TRUE(screen.SaveData->isEnabled());
    EXPECT_TRUE(screen.Timer1->tick());
    EXPECT_TRUE(screen.SaveData->isEnabled());

    screen.RoomContent->setPlainText(" -- Chatroom created by Ann --");
    screen.SaveData->click();
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- Chatroom created by Ann --"));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty()) << admin->dialogs.texts().join('|').toStdString();
}

TEST_F(RoomAdminTest, AnUnreadablePasswordFileIsReportedAndNotRemovedBySaving)
{
    putLobby();
    // An empty password file is reported, shows no password, and saving with the empty box keeps
    // the file.
    put("Rooms/PW/Lobby.txt", "");
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    ASSERT_EQ(admin->dialogs.shown.size(), 1);
    EXPECT_EQ(screen.Password->text(), "");
    EXPECT_TRUE(screen.SaveData->isEnabled());

    screen.SaveData->click();
    EXPECT_TRUE(exists("Rooms/PW/Lobby.txt"));

    // A password typed in replaces it.
    screen.Password->setText("fresh");
    // A typed password replaces the file's content.
    screen.SaveData->click();
    EXPECT_EQ(bytes("Rooms/PW/Lobby.txt"), QByteArray("fresh"));
}

TEST_F(RoomAdminTest, LeavingKeepsTheTextsAndTheRoomStaysClosedOnTheNextOpening)
{
    putLobby();
    auto admin = administrator();
    admin::frmRoomAdmin& screen = openLobby(*admin);
    // The password is shown before leaving, to check that this choice also survives the next
    // opening.
    screen.Command1->click();

    screen.Command3->click();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(admin->login().isVisible());
    for (QWidget* control : roomControls(screen))
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(screen.Timer1->isEnabled());

    // Reopening without choosing a room leaves the controls off, but the last room's texts and the
    // Hide caption stay in place.
    openRoomAdmin(*admin);
    for (QWidget* control : roomControls(screen))
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(screen.RoomContent->lines().join("\r\n"), QString::fromUtf8(transcript));
    EXPECT_EQ(screen.Password->text(), "abc");
    EXPECT_EQ(screen.Command1->text(), "&Hide Password");

    // Closing the window leaves as Exit does: the sign-in screen comes back.
    screen.close();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(admin->login().isVisible());
}

} // namespace
