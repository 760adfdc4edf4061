/*
 * Drives the user administration screen through its widgets against a store of record files laid
 * down with put, and checks both what the screen shows and the bytes left on disk. In the cases
 * below, a record is three CRLF-separated lines: "1" for full access, "3" for disabled, or
 * otherwise a fixed nickname, followed by the administration flag and then the agents flag. The
 * parameterised suite loads one record per case, applies an optional edit, presses Save Changes
 * and compares the file. The other tests cover short records, the file list, registering,
 * removing, a file vanishing between listing and loading, and choosing a record with the keyboard.
 * Scripted dialogs record every message and answer every input box, so no test waits on a user.
 */
#include "AdminFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

using UserAdminTest = AdminTest;

// The three access radio buttons, so a case can name which one loading must tick.
enum class Chosen { Full, NoNick, Disable };

// Returns the ticked option after checking that exactly one is ticked; with none ticked, the check
// fails and the chained conditional falls through to Disable.
Chosen chosen(const admin::UserAdmin& screen)
{
    // Booleans add as 0 or 1, so the sum is the number of ticked buttons.
    EXPECT_EQ(screen.Full->isChecked() + screen.NoNick->isChecked() + screen.Disable->isChecked(), 1);
    return screen.Full->isChecked() ? Chosen::Full : screen.NoNick->isChecked() ? Chosen::NoNick : Chosen::Disable;
}

// One row of the load-then-save table: the bytes on disk, what the loaded screen must show, an
// optional edit, and the bytes and nickname field expected after saving.
struct RecordCase {
    const char* name;
    QByteArray stored;
    // What loading shows.
    Chosen option;
    // Expected nickname field after loading; in every row it is empty unless the first line is a
    // nickname.
    QString defaultNick;
    // Expected ticks of CheckBox2 and CheckBox1, taken from the record's second and third lines
    // respectively.
    bool administration;
    bool agents;
    // What the administrator changes before saving (nothing when empty), and what is then written.
    std::function<void(admin::UserAdmin&)> edit;
    QByteArray saved;
    // The field after Save reads "-" when no nickname was ever shown or typed, and otherwise keeps
    // the last nickname, even when Full or Disable was saved.
    QString defaultNickAfterSave;
};

// Lets GoogleTest print a failing parameter by its case name rather than as raw bytes of the
// struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class UserRecordTest : public UserAdminTest, public ::testing::WithParamInterface<RecordCase> {};

// administrator.txt is present although this test never puts it, so the list always holds it
// alongside bob.txt.
TEST_P(UserRecordTest, LoadsAndSavesTheRecordThroughTheFrame)
{
    const RecordCase& c = GetParam();
    put("Users/bob.txt", c.stored);
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    clickEntry(screen.UsrLst, "bob.txt");

    // A loaded record enables the settings frame and Remove User; both start disabled before any
    // selection.
    EXPECT_TRUE(screen.Frame1->isEnabled());
    EXPECT_TRUE(screen.CommandButton2->isEnabled());
    EXPECT_EQ(chosen(screen), c.option);
    EXPECT_EQ(screen.DefaultNick->text(), c.defaultNick);
    // The nickname field is editable only while the fixed-nickname option is ticked.
    EXPECT_EQ(screen.DefaultNick->isEnabled(), c.option == Chosen::NoNick);
    EXPECT_EQ(screen.CheckBox2->isChecked(), c.administration);
    EXPECT_EQ(screen.CheckBox1->isChecked(), c.agents);

    // An empty std::function tests false, so rows with {} save without edits; they get their
    // stored bytes back unless a flag line was not exactly "1".
    if (c.edit)
        c.edit(screen);
    screen.CommandButton4->click();
    EXPECT_EQ(bytes("Users/bob.txt"), c.saved);
    EXPECT_EQ(screen.DefaultNick->text(), c.defaultNickAfterSave);
    // Saving keeps the screen as it is.
    EXPECT_TRUE(screen.Frame1->isEnabled());
    EXPECT_EQ(entries(screen.UsrLst), QStringList({"administrator.txt", "bob.txt"}));
    // No message box was raised while loading or saving.
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

// click() emits the button's clicked signal as well as checking it, which setChecked alone would
// not.
void choose(QRadioButton* option) { option->click(); }

// The last lambda names each instance after its case, so names must be unique and made of letters,
// digits and underscores. Rows with an empty edit still go through Save, proving that untouched
// nickname bytes survive the round trip.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRecordTest,
    ::testing::Values(
        RecordCase{"FullAccess", "1\r\n1\r\n0", Chosen::Full, "", true, false, {}, "1\r\n1\r\n0", "-"},
        RecordCase{"Disabled", "3\r\n0\r\n1", Chosen::Disable, "", false, true, {}, "3\r\n0\r\n1", "-"},
        RecordCase{"FixedNickname", "Bobby\r\n0\r\n1", Chosen::NoNick, "Bobby", false, true, {}, "Bobby\r\n0\r\n1",
                   "Bobby"},
        // A nickname written by another kind of client keeps its bytes when nobody changed it.
        RecordCase{"NicknameInUtf8IsKept", "Zo\xc3\xab\r\n0\r\n1", Chosen::NoNick, QString::fromUtf8("Zo\u00eb"), false,
                   true, {}, "Zo\xc3\xab\r\n0\r\n1", QString::fromUtf8("Zo\u00eb")},
        RecordCase{"NicknameInTheLegacyCodePageIsKept", "Ren\xe9\r\n0\r\n1", Chosen::NoNick, QString::fromUtf8("Ren\u00e9"),
                   false, true, {}, "Ren\xe9\r\n0\r\n1", QString::fromUtf8("Ren\u00e9")},
        RecordCase{"NicknameOfBlanksIsKept", " Bob \r\n0\r\n1", Chosen::NoNick, " Bob ", false, true, {},
                   " Bob \r\n0\r\n1", " Bob "},
        RecordCase{"EmptyAdminAndAgentLinesSaveAsZero", "1\r\n\r\n\r\n", Chosen::Full, "", false, false, {},
                   "1\r\n0\r\n0", "-"},
        RecordCase{"OnlyExactlyOneTicks", "1\r\nyes\r\n 1", Chosen::Full, "", false, false, {}, "1\r\n0\r\n0", "-"},
        RecordCase{"EmptyFixedNicknameIsSavedAsDash", "1\r\n0\r\n1", Chosen::Full, "", false, true,
                   [](admin::UserAdmin& s) {
                       // With an empty field, the save writes "-" as the first line, not an empty
                       // line.
                       choose(s.NoNick);
                       EXPECT_TRUE(s.DefaultNick->isEnabled());
                   },
                   "-\r\n0\r\n1", "-"},
        RecordCase{"FullAfterAFixedNicknameKeepsItGreyed", "Bobby\r\n0\r\n1", Chosen::NoNick, "Bobby", false, true,
                   [](admin::UserAdmin& s) {
                       // Switching back to Full greys the field but leaves its text, so the save
                       // writes "1" while the field still shows Bobby.
                       choose(s.Full);
                       EXPECT_FALSE(s.DefaultNick->isEnabled());
                       EXPECT_EQ(s.DefaultNick->text(), "Bobby");
                   },
                   "1\r\n0\r\n1", "Bobby"},
        RecordCase{"SetAFixedNicknameAndRights", "1\r\n0\r\n1", Chosen::Full, "", false, true,
                   [](admin::UserAdmin& s) {
                       // Example: the flags start as 0 and 1; one click on each box flips them, so
                       // the file becomes Robert, 1, 0.
                       choose(s.NoNick);
                       QTest::keyClicks(s.DefaultNick, "Robert");
                       s.CheckBox2->click();
                       s.CheckBox1->click();
                   },
                   "Robert\r\n1\r\n0", "Robert"},
        RecordCase{"DisableAUser", "Bobby\r\n1\r\n1", Chosen::NoNick, "Bobby", true, true,
                   [](admin::UserAdmin& s) { choose(s.Disable); }, "3\r\n1\r\n1", "Bobby"}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A record that lacks some of its three lines is not loaded as if they were there: the
// administrator is told, and Save Changes cannot write over what the record lacks.
class ShortRecordTest : public UserAdminTest, public ::testing::WithParamInterface<QByteArray> {};

// carol.txt is loaded first so the screen holds a valid record; selecting the short bob.txt must
// then disable the frame, and the later Save must leave both files byte for byte, so none of
// carol's values leak into either.
TEST_P(ShortRecordTest, IsReportedAndNotLoaded)
{
    put("Users/bob.txt", GetParam());
    put("Users/carol.txt", "Carol\r\n1\r\n1");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    clickEntry(screen.UsrLst, "carol.txt");
    clickEntry(screen.UsrLst, "bob.txt");

    // Exactly one message, naming the file and the three-line rule; the streamed text shows the
    // real message when a check fails.
    ASSERT_EQ(admin->dialogs.shown.size(), 1);
    EXPECT_TRUE(admin->dialogs.shown[0].text.contains("bob.txt")) << admin->dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(admin->dialogs.shown[0].text.contains("three lines")) << admin->dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(screen.Frame1->isEnabled());
    screen.CommandButton4->click();
    EXPECT_EQ(bytes("Users/bob.txt"), GetParam());
    EXPECT_EQ(bytes("Users/carol.txt"), QByteArray("Carol\r\n1\r\n1"));
    // It can still be removed, and registered again whole.
    EXPECT_TRUE(screen.CommandButton2->isEnabled());
}

// A trailing CRLF ends a line rather than starting an empty one, so "1\r\n0\r\n" still counts only
// two lines. A bare LF is not a separator at all.
INSTANTIATE_TEST_SUITE_P(Records, ShortRecordTest,
                         ::testing::Values(QByteArray("Bobby"), QByteArray("1\r\n"), QByteArray("1\r\n0"),
                                           QByteArray("1\r\n0\r\n"), QByteArray("1\n1")));

// Checks the designed captions, the picture-only buttons and the starting state: nothing selected,
// no option ticked, and only Add User enabled among the picture buttons. Exit hides this screen
// alone.
TEST_F(UserAdminTest, ControlsAreAsDesignedAndNothingIsLoadedAtFirst)
{
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(admin->login().isVisible());  // the sign-in screen stays open underneath
    EXPECT_EQ(screen.windowTitle(), "Parlo User Administration");
    EXPECT_EQ(screen.Label1->text(), "User Administration");
    EXPECT_TRUE(screen.Label1->font().bold());
    EXPECT_EQ(screen.Label2->text(), "Welcome to the Parlo User Administration Feature.   If you are using this "
                                     "program as part of the Orvane Network Suite, please see the user manual for "
                                     "more deails on extra features.");
    EXPECT_EQ(screen.NoNick->text(), "Enable full access, but set unchangable &nickname to:");
    EXPECT_EQ(screen.Full->text(), "&Enable full access and allow user to create own nickname");
    EXPECT_EQ(screen.Disable->text(), "&Completely disable access to Parlo");
    EXPECT_EQ(screen.Frame1->title(), "Advanced Settings");
    EXPECT_EQ(screen.Command1->text(), "&Exit and Return to Chatroom");
    // The picture buttons carry their words as pictures, and as names for assistive tools.
    for (auto [button, words] : {std::pair{screen.CommandButton1, "Add User"}, std::pair{screen.CommandButton2, "Remove User"},
                                 std::pair{screen.CommandButton4, "Save Changes"}}) {
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->accessibleName(), words);
    }
    EXPECT_FALSE(screen.Frame1->isEnabled());
    EXPECT_FALSE(screen.CommandButton2->isEnabled());
    EXPECT_TRUE(screen.CommandButton1->isEnabled());
    EXPECT_FALSE(screen.Full->isChecked() || screen.NoNick->isChecked() || screen.Disable->isChecked());
    EXPECT_TRUE(screen.UsrLst->selectedItems().isEmpty());

    screen.Command1->click();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(admin->login().isVisible());
}

// Every file in Users is listed whatever its extension, except lock files, ordered without regard
// to case, so Carol.txt falls between bob.txt and notes.dat.
TEST_F(UserAdminTest, ListShowsEveryRecordFileSortedIgnoringCaseAndNoLockFiles)
{
    put("Users/bob.txt", "1\r\n0\r\n1");
    put("Users/Carol.txt", "1\r\n0\r\n1");
    put("Users/ann.txt", "1\r\n0\r\n1");
    put("Users/notes.dat", "anything");
    put("Users/ann.txt.parlo-lock", "");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    EXPECT_EQ(entries(screen.UsrLst),
              QStringList({"administrator.txt", "ann.txt", "bob.txt", "Carol.txt", "notes.dat"}));

    // The list was read at start-up: a record made since shows only after adding or removing.
    put("Users/dave.txt", "1\r\n0\r\n1");
    // The test keeps using the first reference, and dave.txt must be absent because reopening
    // alone does not reread the folder.
    screen.Command1->click();
    openUserAdmin(*admin);
    EXPECT_FALSE(entries(screen.UsrLst).contains("dave.txt"));
}

// Add User asks for a name and writes the default record (full access, administration 0, agents 1)
// as name.txt, overwriting an existing file of that name without a prompt.
TEST_F(UserAdminTest, RegisteringWritesTheDefaultRecordReplacingAnyAndDisablesTheFrame)
{
    put("Users/bob.txt", "Bobby\r\n1\r\n0");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);

    // Before any record was loaded, Remove stays disabled.
    admin->dialogs.inputs = {"newbie"};
    screen.CommandButton1->click();
    ASSERT_EQ(admin->dialogs.inputBoxes.size(), 1);
    EXPECT_EQ(admin->dialogs.inputBoxes[0].text, "Please enter the user name of the new user.");
    EXPECT_EQ(admin->dialogs.inputBoxes[0].title, "Parlo - Register User");
    EXPECT_EQ(bytes("Users/newbie.txt"), QByteArray("1\r\n0\r\n1"));
    EXPECT_EQ(entries(screen.UsrLst), QStringList({"administrator.txt", "bob.txt", "newbie.txt"}));
    EXPECT_FALSE(screen.Frame1->isEnabled());
    EXPECT_FALSE(screen.CommandButton2->isEnabled());

    // Once a record has been selected, Remove User stays enabled even after registering clears the
    // selection and disables the frame.
    clickEntry(screen.UsrLst, "bob.txt");
    admin->dialogs.inputs = {"bob"};
    screen.CommandButton1->click();
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("1\r\n0\r\n1"));
    EXPECT_FALSE(screen.Frame1->isEnabled());
    EXPECT_TRUE(screen.CommandButton2->isEnabled());
    EXPECT_TRUE(screen.UsrLst->selectedItems().isEmpty());
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());
}

// An empty answer is dropped silently. Each refused name (a path separator, a parent step, a
// reserved device name, a trailing dot) raises one critical message and writes nothing.
TEST_F(UserAdminTest, RegisteringWithNoNameOrARefusedNameWritesNothing)
{
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    // A snapshot of the folder, so the final check catches any file written, not only the expected
    // names.
    const QStringList before = QDir(file("Users")).entryList(QDir::Files);

    admin->dialogs.inputs = {""};  // also what a cancelled box gives
    screen.CommandButton1->click();
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());

    for (const char* refused : {"a\\b", "../escape", "con", "trailing."}) {
        admin->dialogs.inputs = {refused};
        screen.CommandButton1->click();
    }
    ASSERT_EQ(admin->dialogs.shown.size(), 4);
    for (const ScriptedDialogs::Shown& shown : admin->dialogs.shown) {
        EXPECT_FALSE(shown.text.isEmpty());
        EXPECT_EQ(shown.icon, ui::Icon::Critical);
    }
    EXPECT_EQ(QDir(file("Users")).entryList(QDir::Files), before);
    // Paths resolve against the store root, so this checks that ../escape did not climb out of
    // Users.
    EXPECT_FALSE(exists("escape.txt"));
    EXPECT_EQ(entries(screen.UsrLst), QStringList({"administrator.txt"}));
}

TEST_F(UserAdminTest, RemovingDeletesTheSelectedRecordAndThenDoesNothingMore)
{
    put("Users/bob.txt", "1\r\n0\r\n1");
    put("Users/carol.txt", "1\r\n0\r\n1");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    clickEntry(screen.UsrLst, "bob.txt");

    screen.CommandButton2->click();
    EXPECT_FALSE(exists("Users/bob.txt"));
    EXPECT_EQ(entries(screen.UsrLst), QStringList({"administrator.txt", "carol.txt"}));
    EXPECT_FALSE(screen.Frame1->isEnabled());
    EXPECT_TRUE(screen.CommandButton2->isEnabled());

    // Nothing is selected now: a second press removes nothing and says nothing.
    screen.CommandButton2->click();
    EXPECT_TRUE(exists("Users/carol.txt"));
    EXPECT_TRUE(exists("Users/administrator.txt"));
    EXPECT_TRUE(admin->dialogs.shown.isEmpty());

    // The administrator may remove their own record.
    clickEntry(screen.UsrLst, "administrator.txt");
    screen.CommandButton2->click();
    EXPECT_FALSE(exists("Users/administrator.txt"));
}

// carol.txt is listed at start-up but deleted before it is chosen. Choosing it reports the missing
// file and disables the frame, and Save must neither recreate it nor write bob's loaded values
// back.
TEST_F(UserAdminTest, ARecordGoneMeanwhileIsReportedAndNothingOfAnotherUserIsSavedIntoIt)
{
    put("Users/bob.txt", "Bobby\r\n1\r\n1");
    put("Users/carol.txt", "1\r\n0\r\n1");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    clickEntry(screen.UsrLst, "bob.txt");
    ASSERT_TRUE(QFile::remove(file("Users/carol.txt")));

    clickEntry(screen.UsrLst, "carol.txt");
    ASSERT_EQ(admin->dialogs.shown.size(), 1);
    EXPECT_TRUE(admin->dialogs.shown[0].text.contains("carol.txt"));
    EXPECT_FALSE(screen.Frame1->isEnabled());
    screen.CommandButton4->click();
    EXPECT_FALSE(exists("Users/carol.txt"));
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("Bobby\r\n1\r\n1"));
}

// The arrow key must load the record just as a click does; administrator.txt shows Full first, so
// the NoNick tick proves bob.txt was read.
TEST_F(UserAdminTest, KeyboardChoiceLoadsTheRecordToo)
{
    put("Users/bob.txt", "Bobby\r\n0\r\n1");
    auto admin = administrator();
    admin::UserAdmin& screen = openUserAdmin(*admin);
    clickEntry(screen.UsrLst, "administrator.txt");
    EXPECT_TRUE(screen.Full->isChecked());
    QTest::keyClick(screen.UsrLst, Qt::Key_Down);
    EXPECT_EQ(screen.UsrLst->selectedName(), "bob.txt");
    EXPECT_TRUE(screen.NoNick->isChecked());
    EXPECT_EQ(screen.DefaultNick->text(), "Bobby");
}

} // namespace
