/*
 * Tests drive a client's sign-in, room-creation and password-prompt windows by setting widget text
 * and clicking buttons, then compare the exact bytes of the shared files (Rooms.txt, Rooms/,
 * Rooms/PW/, Lists/, Users/) and the dialogs the client recorded. Answers to questions are queued
 * in dialogs.answers before the action that asks them, and each shown dialog is appended to
 * dialogs.shown in order. Two parameterised suites list their expectations as data: CreationCase
 * gives the files left by creating one room, and CountCase scripts a series of prompt tries to
 * check when three wrong passwords for one room block the user.
 */
#include "GuiFixture.h"

#include "ui/Timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QPushButton>

#include <optional>
#include <vector>

namespace {

// Compared with full equality in the tests, so the three spaces after the exclamation mark must
// match.
const QString createdMessage =
    "New room created!   Please login to the room from the login screen to access the new room";

// One creation scenario; name becomes the test's suffix through the instantiation's lambda and
// PrintTo.
struct CreationCase {
    const char* name;
    QString password;
    bool addToList;
    // When set, Rooms.txt is seeded with Lobby before the client starts, so the new room is added
    // to an existing list.
    bool afterFirstRoom;
    // The whole of Rooms.txt afterwards; with Lobby present, ListedAfterFirstRoom expects
    // "Attic\r\nLobby\r\nEnd of List", so the new name goes in before the existing one.
    QByteArray roomList;      // expected
    // A password p is expected as p followed by two CRLFs, so "abc" gives "abc\r\n\r\n".
    QByteArray passwordFile;  // expected; empty: no file
    // A password file left from a room whose transcript is gone; empty: none.
    QByteArray leftoverPassword = {};
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }

class RoomCreationTest : public GuiTest, public ::testing::WithParamInterface<CreationCase> {
protected:
    // Signs ann in and answers Yes to the creation question for `room`.
    void offer(Client& ann, const QString& room)
    {
        // Entering an unknown room asks whether to create it; the queued Yes is what opens the
        // creation window.
        ann.dialogs.answers = {ui::Answer::Yes};
        ann.enter("Ann", room);
        // A fatal assertion here ends only this helper, not the calling test, so callers keep
        // running after a failed offer.
        ASSERT_TRUE(ann.program().newRoom().isVisible());
        ASSERT_EQ(ann.program().newRoom().RoomName->text(), room);
    }
};

TEST_P(RoomCreationTest, WritesTheRoomFilesExactly)
{
    const CreationCase& c = GetParam();
    if (c.afterFirstRoom)
        put("Rooms.txt", "Lobby\r\nEnd of List");
    if (!c.leftoverPassword.isEmpty())
        put("Rooms/PW/Attic.txt", c.leftoverPassword);
    auto ann = client("ann");
    ann->start();
    offer(*ann, "Attic");
    startup::NewRoom& newRoom = ann->program().newRoom();
    // CheckBox1 decides whether the room is written into Rooms.txt, as the roomList values show.
    newRoom.CheckBox1->setChecked(c.addToList);
    newRoom.PW1->setText(c.password);
    newRoom.PW2->setText(c.password);
    newRoom.Command1->click();

    EXPECT_EQ(bytes("Rooms/Attic.txt"), QByteArray(" -- Chatroom created by Ann --"));
    EXPECT_EQ(bytes("Lists/Attic.txt"), QByteArray("End of List"));
    // With no password the leftover file must be gone, and a new password must replace a longer
    // leftover byte for byte, with none of the old tail left behind.
    if (c.passwordFile.isEmpty())
        EXPECT_FALSE(exists("Rooms/PW/Attic.txt"));
    else
        EXPECT_EQ(bytes("Rooms/PW/Attic.txt"), c.passwordFile);
    EXPECT_EQ(bytes("Rooms.txt"), c.roomList);
    // Index 0 is the creation question answered Yes; index 1 is the confirmation.
    ASSERT_EQ(ann->dialogs.shown.size(), 2);
    EXPECT_EQ(ann->dialogs.shown[1].text, createdMessage);
    EXPECT_EQ(ann->dialogs.shown[1].icon, ui::Icon::Information);
    EXPECT_EQ(ann->dialogs.shown[1].title, "Parlo");
    EXPECT_FALSE(newRoom.isVisible());
    // The sign-in screen keeps the name, so Login next enters the new room.
    EXPECT_EQ(ann->login().Chatroom->currentText(), "Attic");
}

// The lambda names each instance after CreationCase::name, so a failure reads as
// Cases/RoomCreationTest.WritesTheRoomFilesExactly/ListedNoPassword.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomCreationTest,
    ::testing::Values(
        CreationCase{"ListedWithPassword", "abc", true, false, "Attic\r\nEnd of List", "abc\r\n\r\n"},
        CreationCase{"ListedNoPassword", "", true, false, "Attic\r\nEnd of List", {}},
        CreationCase{"UnlistedWithPassword", "abc", false, false, "End of List", "abc\r\n\r\n"},
        CreationCase{"ListedAfterFirstRoom", "", true, true, "Attic\r\nLobby\r\nEnd of List", {}},
        CreationCase{"UnlistedAfterFirstRoom", "secret", false, true, "Lobby\r\nEnd of List", "secret\r\n\r\n"},
        CreationCase{"NoPasswordOverALeftoverOne", "", true, false, "Attic\r\nEnd of List", {}, "old\r\n\r\n"},
        CreationCase{"NewPasswordOverALeftoverOne", "abc", false, false, "End of List", "abc\r\n\r\n",
                     "a much longer old password\r\n\r\n"}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return std::string(info.param.name); });

// The two boxes are compared case-sensitively, so "Secret" and "secret" count as different.
TEST_F(RoomCreationTest, PasswordsDifferingInCaseAreRefusedWritingNothing)
{
    auto ann = client("ann");
    ann->start();
    offer(*ann, "Attic");
    startup::NewRoom& newRoom = ann->program().newRoom();
    newRoom.PW1->setText("Secret");
    newRoom.PW2->setText("secret");
    newRoom.Command1->click();
    ASSERT_EQ(ann->dialogs.shown.size(), 2);
    EXPECT_EQ(ann->dialogs.shown[1].text, "Passwords do not match!");
    EXPECT_EQ(ann->dialogs.shown[1].icon, ui::Icon::None);
    EXPECT_EQ(ann->dialogs.shown[1].title, "Parlo");
    // The window stays open with the typed text kept, so the user can correct it.
    EXPECT_TRUE(newRoom.isVisible());
    EXPECT_EQ(newRoom.PW1->text(), "Secret");
    EXPECT_FALSE(exists("Rooms/Attic.txt"));
    // Rooms.txt still holds only the fixture's starting "End of List".
    EXPECT_EQ(bytes("Rooms.txt"), QByteArray("End of List"));
}

TEST_F(RoomCreationTest, ARoomCreatedMeanwhileIsNotOverwritten)
{
    auto ann = client("ann");
    ann->start();
    offer(*ann, "Attic");
    // The room's files appear after the creation window opened but before it is confirmed, as if
    // another client created it meanwhile.
    put("Rooms/Attic.txt", "Bob -- our conversation\r\n -- Chatroom created by Bob --");
    put("Lists/Attic.txt", "Bob (bob)\r\nEnd of List");
    startup::NewRoom& newRoom = ann->program().newRoom();
    newRoom.PW1->setText("abc");
    newRoom.PW2->setText("abc");
    newRoom.Command1->click();

    // Bob's transcript, member list and missing password file must all survive, and Attic is not
    // listed.
    EXPECT_EQ(bytes("Rooms/Attic.txt"), QByteArray("Bob -- our conversation\r\n -- Chatroom created by Bob --"));
    EXPECT_EQ(bytes("Lists/Attic.txt"), QByteArray("Bob (bob)\r\nEnd of List"));
    EXPECT_FALSE(exists("Rooms/PW/Attic.txt"));
    EXPECT_EQ(bytes("Rooms.txt"), QByteArray("End of List"));
    EXPECT_FALSE(newRoom.isVisible());
    ASSERT_EQ(ann->dialogs.shown.size(), 2);
    // The one message after the question must name the room that already exists.
    EXPECT_TRUE(ann->dialogs.shown[1].text.contains("Attic"));
}

TEST_F(RoomCreationTest, ARefusedNameWritesNothingNotEvenTheRoomList)
{
    // Each refused before anything is written, with a message that names the room as typed.
    const QString names[] = {"CON", "CONIN$", QString("Lob") + QChar(0x200b) + "by",
                             // Its lock file's name would be too long for the share.
                             QString(245, 'r')};
    auto ann = client("ann");
    ann->start();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Cleared for each name so the count checks only the dialogs for that name.
        ann->dialogs.shown.clear();
        // Offering straight to the creation window skips the sign-in question, so exactly one
        // dialog is expected.
        ann->program().newRoom().offer(name);
        ann->program().newRoom().Command1->click();
        EXPECT_EQ(bytes("Rooms.txt"), QByteArray("End of List"));
        // Hidden files are listed too, so a lock file left in Rooms fails the test.
        EXPECT_EQ(QDir(file("Rooms")).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList{});
        ASSERT_EQ(ann->dialogs.shown.size(), 1);
        EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::Critical);
        EXPECT_TRUE(ann->dialogs.shown[0].text.startsWith("The room name \"")) << ann->dialogs.shown[0].text.toStdString();
        // The user sees the room name, never the lock file's name.
        EXPECT_FALSE(ann->dialogs.shown[0].text.contains("parlo-lock")) << ann->dialogs.shown[0].text.toStdString();
    }
}

TEST_F(RoomCreationTest, BoxesKeepTheirStateForTheNextRoomAndCancelWritesNothing)
{
    auto ann = client("ann");
    ann->start();
    offer(*ann, "Attic");
    startup::NewRoom& newRoom = ann->program().newRoom();
    newRoom.CheckBox1->setChecked(false);
    newRoom.PW1->setText("abc");
    newRoom.PW2->setText("abc");
    // Command2 cancels: the window closes and nothing is written.
    newRoom.Command2->click();
    EXPECT_FALSE(newRoom.isVisible());
    EXPECT_FALSE(exists("Rooms/Attic.txt"));

    offer(*ann, "Cellar");
    // Reopening for another room keeps the checkbox and both password boxes as they were left.
    EXPECT_FALSE(newRoom.CheckBox1->isChecked());
    EXPECT_EQ(newRoom.PW1->text(), "abc");
    EXPECT_EQ(newRoom.PW2->text(), "abc");
    // The password boxes show an at sign per character.
    EXPECT_EQ(newRoom.PW1->echoMode(), QLineEdit::Password);
    // The style must report '@' as the password character for this box.
    EXPECT_EQ(newRoom.PW1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, newRoom.PW1), '@');
}

using PasswordTest = GuiTest;


TEST_F(PasswordTest, ThreeWrongPasswordsBlockAUserWithoutAMessage)
{
    makeRoom("Vault", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Vault");
    startup::EnterPW& prompt = bob->program().enterPW();
    ASSERT_TRUE(prompt.isVisible());
    EXPECT_EQ(prompt.Room->text(), "Vault");
    EXPECT_FALSE(prompt.Room->isEnabled());
    EXPECT_FALSE(bob->chat().isVisible());

    // Each wrong try differs from "Key" only by letter case or a trailing space, so the check is
    // exact.
    for (const char* wrong : {"key", "Key ", "KEY"}) {
        prompt.PW->setText(wrong);
        prompt.Command1->click();
    }
    EXPECT_TRUE(bob->ended());
    // Blocking ends the client without showing any dialog.
    EXPECT_TRUE(bob->dialogs.shown.isEmpty());
    // Blocking rewrites the user's file to these bytes; the room's files stay untouched.
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("3\r\n0\r\n0"));
    EXPECT_EQ(bytes("Rooms/Vault.txt"), QByteArray(" -- Chatroom created by Ann --"));
    EXPECT_EQ(bytes("Lists/Vault.txt"), QByteArray("End of List"));

    // The next start refuses him.
    auto again = client("bob");
    // A fresh client for the same user is refused at start with one message.
    again->start();
    EXPECT_TRUE(again->ended());
    ASSERT_EQ(again->dialogs.shown.size(), 1);
    EXPECT_EQ(again->dialogs.shown[0].text, "Parlo has been disabled by your Administrator");
}

// One try at the password prompt: the room typed on the sign-in screen, and the password given
// (nothing: the prompt is cancelled). A right password enters the room; the user leaves it again.
struct Try {
    QString room;
    // std::nullopt means the prompt is cancelled with Command2 instead of sending a password.
    std::optional<QString> password;
};

struct CountCase {
    const char* name;
    std::vector<Try> tries;
    // Whether the tries end with the user blocked and their file rewritten.
    bool blocked;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class PasswordCountTest : public GuiTest, public ::testing::WithParamInterface<CountCase> {};

// Tries count per room, with room names matched regardless of case; cancelling or other rooms'
// tries leave a room's count as it is, and only that room's right password starts it again, so two
// wrong, right, two wrong is not blocked.
TEST_P(PasswordCountTest, TheCountBelongsToTheRoomAndOnlyItsRightPasswordRestartsIt)
{
    const CountCase& c = GetParam();
    makeRoom("Vault", "Ann");
    makeRoom("Attic", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    put("Rooms/PW/Attic.txt", "Other\r\n\r\n");
    auto bob = client("bob");
    bob->start();
    startup::EnterPW& prompt = bob->program().enterPW();
    for (const Try& t : c.tries) {
        // Asserted before every try, so a block that comes earlier than the last try fails here.
        ASSERT_FALSE(bob->ended()) << "blocked before trying " << t.room.toStdString();
        bob->enter("Bob", t.room);
        ASSERT_TRUE(prompt.isVisible());
        if (!t.password) {
            prompt.Command2->click();
            continue;
        }
        prompt.PW->setText(*t.password);
        prompt.Command1->click();
        // Leaves after a right password so the next try starts from the sign-in screen.
        if (bob->chat().isVisible())
            bob->chat().Leave->click();
    }
    EXPECT_EQ(bob->ended(), c.blocked);
    // Unblocked, the user file holds "1\r\n0\r\n1", as after a normal entry in the last test.
    EXPECT_EQ(bytes("Users/bob.txt"), c.blocked ? QByteArray("3\r\n0\r\n0") : QByteArray("1\r\n0\r\n1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordCountTest,
    ::testing::Values(
        CountCase{"RoomTypedInOtherLetterCases", {{"Vault", "no"}, {"vault", "no"}, {"VAULT", "no"}}, true},
        CountCase{"AnotherRoomsPromptCancelledBetween",
                  {{"Vault", "no"}, {"Vault", "no"}, {"Attic", std::nullopt}, {"Vault", "no"}}, true},
        CountCase{"AnotherRoomsWrongPasswordsBetween",
                  {{"Vault", "no"}, {"Attic", "no"}, {"Vault", "no"}, {"Attic", "no"}, {"Vault", "no"}}, true},
        CountCase{"AnotherRoomsRightPasswordBetween",
                  {{"Vault", "no"}, {"Vault", "no"}, {"Attic", "Other"}, {"Vault", "no"}}, true},
        CountCase{"CancellingTheSameRoomsPromptBetween",
                  {{"Vault", "no"}, {"Vault", std::nullopt}, {"Vault", "no"}, {"Vault", "no"}}, true},
        CountCase{"TheRoomsRightPasswordRestarts",
                  {{"Vault", "no"}, {"Vault", "no"}, {"vault", "Key"}, {"Vault", "no"}, {"Vault", "no"}}, false},
        CountCase{"TwoWrongForEachOfTwoRooms",
                  {{"Vault", "no"}, {"Attic", "no"}, {"Vault", "no"}, {"Attic", "no"}}, false}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Entering a room closes the password prompt and room creation: a right password typed later
// cannot take the user into a second room without leaving the first.
TEST_F(PasswordTest, EnteringARoomClosesThePromptAndRoomCreation)
{
    makeRoom("Vault", "Ann");
    makeRoom("Lobby", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    auto bob = client("bob");
    bob->start();
    startup::EnterPW& prompt = bob->program().enterPW();
    startup::NewRoom& creation = bob->program().newRoom();

    bob->enter("Bob", "Vault");
    prompt.PW->setText("no");
    // One wrong password keeps the prompt open for Vault.
    prompt.Command1->click();
    ASSERT_TRUE(prompt.isVisible());
    // Queued so entering the unknown Attic offers creation while the prompt is still open.
    bob->dialogs.answers = {ui::Answer::Yes};
    bob->enter("Bob", "Attic");
    ASSERT_TRUE(creation.isVisible());
    // The sign-in screen stays usable beside both windows, which lets Bob enter Lobby from it.
    ASSERT_TRUE(bob->login().isVisible());

    bob->enter("Bob", "Lobby");
    ASSERT_TRUE(bob->chat().isVisible());
    EXPECT_FALSE(prompt.isVisible());
    EXPECT_FALSE(creation.isVisible());

    // Leaving Lobby leaves no trace of Bob anywhere.
    bob->chat().Leave->click();
    // Only Lobby's list is rewritten on leaving; Vault's list keeps its starting bytes.
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List\r\n"));
    EXPECT_EQ(bytes("Lists/Vault.txt"), QByteArray("End of List"));
    EXPECT_FALSE(exists("Rooms/Attic.txt"));
}

TEST_F(PasswordTest, AnAdministratorIsGivenThePasswordAndNeverCounted)
{
    makeRoom("Vault", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    auto admin = client("administrator");
    admin->start();
    admin->enter("Boss", "Vault");
    startup::EnterPW& prompt = admin->program().enterPW();
    for (int i = 0; i < 3; ++i) {
        prompt.PW->setText("wrong");
        prompt.Command1->click();
        // Each click refills the box with the room's password instead of counting a failure.
        EXPECT_EQ(prompt.PW->text(), "Key");
    }
    EXPECT_EQ(prompt.failures("Vault"), 0);
    EXPECT_FALSE(admin->ended());
    // Clicking with the refilled password enters the room.
    prompt.Command1->click();
    EXPECT_TRUE(admin->chat().isVisible());
    EXPECT_FALSE(prompt.isVisible());
}

TEST_F(PasswordTest, CancelChangesNoFileAndShowsNoRoom)
{
    makeRoom("Vault", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Vault");
    bob->program().enterPW().Command2->click();
    EXPECT_FALSE(bob->program().enterPW().isVisible());
    EXPECT_FALSE(bob->chat().isVisible());
    EXPECT_TRUE(bob->login().isVisible());
    EXPECT_EQ(bytes("Rooms/Vault.txt"), QByteArray(" -- Chatroom created by Ann --"));
    EXPECT_EQ(bytes("Lists/Vault.txt"), QByteArray("End of List"));
}

TEST_F(PasswordTest, ARightPasswordEntersTheRoomNamedInThePrompt)
{
    makeRoom("Vault", "Ann");
    put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Vault");
    // Editing the sign-in box after the prompt opened must not change which room the password
    // opens.
    bob->login().Chatroom->setEditText("Elsewhere");
    bob->program().enterPW().PW->setText("Key");
    bob->program().enterPW().Command1->click();
    EXPECT_EQ(bob->chat().RoomName->text(), "Vault");
    EXPECT_EQ(bytes("Lists/Vault.txt"), QByteArray("Bob (bob)\r\nEnd of List"));
}

TEST_F(PasswordTest, AnnCreatesALockedRoomAndBobGetsInOnHisThirdTry)
{
    auto ann = client("ann");
    auto bob = client("bob");
    ann->start();
    bob->start();

    ann->dialogs.answers = {ui::Answer::Yes};
    ann->enter("Ann", "Vault");
    startup::NewRoom& newRoom = ann->program().newRoom();
    newRoom.PW1->setText("abc");
    newRoom.PW2->setText("abc");
    newRoom.Command1->click();
    EXPECT_EQ(bytes("Rooms/PW/Vault.txt"), QByteArray("abc\r\n\r\n"));

    // The sign-in screen still holds "Vault", so Login goes straight to the prompt, even for the
    // room's creator.
    ann->login().Command1->click();
    startup::EnterPW& annPrompt = ann->program().enterPW();
    ASSERT_TRUE(annPrompt.isVisible());
    annPrompt.PW->setText("abc");
    annPrompt.Command1->click();
    ASSERT_TRUE(ann->chat().isVisible());

    bob->enter("Bob", "Vault");
    startup::EnterPW& bobPrompt = bob->program().enterPW();
    // Two wrong tries stay below the block, and the third, right one enters.
    for (const char* attempt : {"ABC", "abd", "abc"}) {
        bobPrompt.PW->setText(attempt);
        bobPrompt.Command1->click();
    }
    EXPECT_FALSE(bob->ended());
    ASSERT_TRUE(bob->chat().isVisible());
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("1\r\n0\r\n1"));
    // Join lines are put before older text, so the newest comes first.
    EXPECT_EQ(bytes("Rooms/Vault.txt"), QByteArray(" -- Bob has joined this room. --\r\n"
                                                    " -- Ann has joined this room. --\r\n"
                                                    " -- Chatroom created by Ann --"));
    // A timer tick refreshes the member list, which then shows both users.
    ann->chat().Timer2->tick();
    EXPECT_EQ(ann->chat().UsrList->count(), 2);
}

} // namespace
