/*
 * Drives the program's start-up through the GuiTest fixture. Each test gets a client by login name
 * and starts it, ticking the splash timer where the path prompt is needed. It then checks the
 * screens, the settings file and the files in the store. The tests run from the splash screen's
 * path prompt to the sign-in screen, and cover how the user's record and Global.txt set rights,
 * the room list, Tab order, the agent file dialog and the sign-in timer's access check.
 * SharePathTest repeats the prompt against a shared Samba store, where each path spelling must
 * reduce to one stored form.
 */
#include "GuiFixture.h"
#include "SambaFixture.h"

#include "platform/Locations.h"
#include "ui/Controls.h"
#include "ui/Timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Returns the whole file, or the marker bytes <missing> when it cannot be opened, so an absent
// file shows in a failed expectation as that marker rather than as empty bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

using StartupTest = GuiTest;

// With no settings file, the first splash tick stops the timer and shows the path prompt instead
// of the sign-in screen. Confirming the store path saves it and opens sign-in. The first start
// also writes the user's record, the Global.txt and Rooms.txt defaults and the Rooms, Rooms/PW and
// Lists folders, and it enables the sign-in timer.
TEST_F(StartupTest, FirstStartAsksForThePathKeepsItAndSignsIn)
{
    auto ann = client("ann");
    ann->program().start();
    // One tick is enough for the splash to look for settings and, finding none, switch to the
    // prompt.
    ann->splash().Timer1->tick();

    EXPECT_FALSE(ann->splash().Timer1->isEnabled());
    EXPECT_EQ(ann->splash().Label1->text(), "Please enter path to Server");
    EXPECT_TRUE(ann->splash().TextBox1->isVisible());
    EXPECT_TRUE(ann->splash().Command1->isVisible());
    EXPECT_FALSE(ann->login().isVisible());

    ann->splash().TextBox1->setText(root());
    ann->splash().Command1->click();

    // The settings file holds exactly the typed path, with no trailing CR LF.
    EXPECT_EQ(readFile(ann->settingsPath), root().toUtf8());  // no line end
    EXPECT_TRUE(ann->login().isVisible());
    EXPECT_FALSE(ann->splash().isVisible());
    EXPECT_EQ(ann->login().Server->text(), root());
    // A new user's record is three CR LF separated lines with no final line end.
    EXPECT_EQ(bytes("Users/ann.txt"), QByteArray("1\r\n0\r\n1"));
    EXPECT_EQ(bytes("Global.txt"), QByteArray("Yes"));
    EXPECT_EQ(bytes("Rooms.txt"), QByteArray("End of List"));
    for (const char* folder : {"Rooms", "Rooms/PW", "Lists"})
        EXPECT_TRUE(QFileInfo(file(folder)).isDir()) << folder;
    EXPECT_EQ(ann->chat().usersText(), "LOGIN");
    EXPECT_TRUE(ann->login().Timer1->isEnabled());
    // Nothing along the way raised a message box.
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
}

// A settings file naming a folder that does not exist is deleted at the first tick, and the prompt
// appears. A further wrong path typed in is not saved and keeps the sign-in screen hidden.
TEST_F(StartupTest, WrongPathIsForgottenAndAskedAgain)
{
    auto ann = client("ann");
    // The settings folder may not exist yet for a new client, so it is created before writing.
    QDir().mkpath(QFileInfo(ann->settingsPath).absolutePath());
    QFile settings(ann->settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Written without a line end, like the file the prompt itself saves.
    settings.write((root() + "/nowhere").toUtf8());
    settings.close();

    ann->program().start();
    ann->splash().Timer1->tick();

    // The stale path is removed rather than kept, so the next start asks again.
    EXPECT_FALSE(QFile::exists(ann->settingsPath));
    EXPECT_EQ(ann->splash().Label1->text(), "Please enter path to Server");
    EXPECT_TRUE(ann->splash().TextBox1->isVisible());

    // Asked again as often as needed.
    ann->splash().TextBox1->setText("/still/not/there");
    ann->splash().Command1->click();
    // A wrong path is never saved, however many times it is tried.
    EXPECT_FALSE(QFile::exists(ann->settingsPath));
    EXPECT_FALSE(ann->login().isVisible());
}

// The start-up screen on the Samba share, reached by its server path in every form users type.
class SharePathTest : public GuiTest {
protected:
    // Every test of this suite places its store on the shared Samba server, so root() returns the
    // share's server path.
    void SetUp() override { place_ = shareStore(SambaServer::shared(), "parlo"); }

    // Starts a client with no settings and types `typed` on the path entry.
    std::unique_ptr<Client> typeAtFirstStart(const QString& loginName, const QString& typed)
    {
        // Same steps as the first-start test: start, one splash tick to reach the prompt, then
        // type and confirm. The caller checks what the click led to.
        auto c = client(loginName);
        c->program().start();
        c->splash().Timer1->tick();
        c->splash().TextBox1->setText(typed);
        c->splash().Command1->click();
        return c;
    }
};

// Five spellings of one share must all sign in and be stored as the bare backslash form: bare,
// with a leading double backslash, with a trailing backslash as well, and as an smb URL with
// forward slashes, with and without a trailing slash.
TEST_F(SharePathTest, TheWindowsAndFileManagerFormsAreTakenAndStoredInTheShareForm)
{
    const QString share = root();  // 127.0.0.1\parlo\<folder>
    const QString typed[] = {share, "\\\\" + share, "\\\\" + share + "\\", "smb://" + QString(share).replace('\\', '/'),
                             "smb://" + QString(share).replace('\\', '/') + "/"};
    // Each spelling signs in under a new login name, user1 to user5.
    int n = 0;
    for (const QString& path : typed) {
        SCOPED_TRACE(path.toStdString());
        auto c = typeAtFirstStart(QString("user%1").arg(++n), path);
        EXPECT_TRUE(c->login().isVisible());
        EXPECT_EQ(readFile(c->settingsPath), share.toUtf8());
        EXPECT_EQ(c->login().Server->text(), share);
        // On failure, every message text shown is printed, joined by bars.
        EXPECT_TRUE(c->dialogs.shown.isEmpty()) << c->dialogs.texts().join('|').toStdString();
    }
}

// A path with no Chat folder under it is refused with a line naming the exact folder looked for.
// The typed trailing backslash is dropped and \Chat appended, keeping the leading double backslash
// as typed.
TEST_F(SharePathTest, APathWithNoChatFolderSaysWhatWasLookedFor)
{
    const QString nowhere = root() + "\\nowhere";
    auto ann = typeAtFirstStart("ann", "\\\\" + nowhere + "\\");
    EXPECT_FALSE(ann->login().isVisible());
    EXPECT_TRUE(ann->splash().TextBox1->isVisible());
    EXPECT_EQ(ann->splash().Label1->text(), "Please enter path to Server");
    EXPECT_TRUE(ann->splash().Label3->isVisible());
    EXPECT_EQ(ann->splash().Label3->text(), "No Chat folder found at \"\\\\" + nowhere + "\\Chat\".");
    EXPECT_FALSE(QFile::exists(ann->settingsPath));

    // The right path clears the line.
    ann->splash().TextBox1->setText(root());
    ann->splash().Command1->click();
    EXPECT_TRUE(ann->login().isVisible());
    // Label3 is emptied once a path is accepted.
    EXPECT_EQ(ann->splash().Label3->text(), "");
}

// Command3 on the splash ends the program before any path is saved, so neither the settings file
// nor the Users folder exists.
TEST_F(StartupTest, QuitOnThePathEntryEndsTheProgramWritingNothing)
{
    auto ann = client("ann");
    ann->program().start();
    ann->splash().Timer1->tick();
    ann->splash().Command3->click();
    EXPECT_TRUE(ann->ended());
    EXPECT_FALSE(QFile::exists(ann->settingsPath));
    EXPECT_FALSE(exists("Users"));
}

// One row of the rights table: the record and Global.txt content laid down before start, then the
// outcome start-up must reach.
struct RightsCase {
    const char* name;
    const char* loginName;
    QByteArray record;      // empty: no record yet
    QByteArray global;      // empty: no global settings file
    // What start-up must have done.
    bool ended;
    // A null text means no message box is expected. Otherwise exactly one critical box with OK
    // must show this text and title.
    QString messageText;
    QString messageTitle;
    // The nickname box's text and whether it may be edited, checked only when start-up did not
    // end.
    QString nick;
    bool nickEnabled;
    // Whether the administrator's controls are enabled and shown, and the sign-in timer is off.
    bool administrator;
};

class StartupRightsTest : public GuiTest, public ::testing::WithParamInterface<RightsCase> {};

// Lays down the record and the global file only when the case gives them, then starts the client.
// Start-up must either end with its one message, or show the sign-in screen with the rights
// applied.
TEST_P(StartupRightsTest, AppliesTheUserRecordAndTheGlobalSwitch)
{
    const RightsCase& c = GetParam();
    QDir().mkpath(file("Users"));
    if (!c.record.isEmpty())
        put(QStringLiteral("Users/%1.txt").arg(c.loginName), c.record);
    if (!c.global.isEmpty())
        put("Global.txt", c.global);

    auto user = client(c.loginName);
    user->start();

    EXPECT_EQ(user->ended(), c.ended);
    EXPECT_EQ(user->login().isVisible(), !c.ended);
    // isNull, not isEmpty: a {} in the table leaves the text null, while an empty string would
    // still expect a box.
    if (c.messageText.isNull()) {
        EXPECT_TRUE(user->dialogs.shown.isEmpty()) << user->dialogs.texts().join('|').toStdString();
    } else {
        ASSERT_EQ(user->dialogs.shown.size(), 1);
        EXPECT_EQ(user->dialogs.shown[0].text, c.messageText);
        EXPECT_EQ(user->dialogs.shown[0].title, c.messageTitle);
        EXPECT_EQ(user->dialogs.shown[0].icon, ui::Icon::Critical);
        EXPECT_EQ(user->dialogs.shown[0].buttons, ui::Buttons::Ok);
    }
    // An ended start-up shows no sign-in screen, so its controls are not checked.
    if (c.ended)
        return;
    EXPECT_EQ(user->login().Nick->text(), c.nick);
    EXPECT_EQ(user->login().Nick->isEnabled(), c.nickEnabled);
    EXPECT_EQ(user->login().Image5->isEnabled(), c.administrator);
    EXPECT_EQ(user->login().Label1->isEnabled(), c.administrator);
    EXPECT_EQ(user->login().Label1->text(),
              c.administrator ? "Welcome, Administrator" : "Please login to a chatroom...");
    // isVisibleTo checks visibility relative to the chat screen, so it holds whether or not that
    // screen itself is shown.
    EXPECT_EQ(user->chat().Clear->isVisibleTo(&user->chat()), c.administrator);
    // The member list is shorter for an administrator, 199 against 264 pixels, alongside the shown
    // Clear button.
    EXPECT_EQ(user->chat().UsrList->height(), c.administrator ? 199 : 264);
    EXPECT_EQ(user->login().Timer1->isEnabled(), !c.administrator);
}

// Rights come from the record and Global.txt. A second record line of 1, or the login name
// administrator, gives administrator rights and lets the user in even while Global.txt holds a
// closing reason. A first line of 3 ends start-up with the access message. A first line of - fixes
// the nickname to - and disables its box. Any Global.txt text other than Yes closes the system,
// lower-case yes included, and that text becomes the message with trailing line ends dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupRightsTest,
    ::testing::Values(
        RightsCase{"NewUser", "ann", {}, {}, false, {}, {}, "", true, false},
        RightsCase{"FixedNickname", "ann", "-\r\n0\r\n1", {}, false, {}, {}, "-", false, false},
        RightsCase{"Disabled", "ann", "3\r\n0\r\n0", {}, true,
                   "Parlo has been disabled by your Administrator", "Parlo Access Privilages", {}, false, false},
        RightsCase{"ClosedSystem", "ann", {}, "Closed for the move to the new office\r\n\r\n", true,
                   "Closed for the move to the new office", "Parlo", {}, false, false},
        RightsCase{"LowerCaseYesCloses", "ann", {}, "yes", true, "yes", "Parlo", {}, false, false},
        RightsCase{"AdministratorByName", "administrator", "1\r\n0\r\n1", "Closed today", false, {}, {}, "", true,
                   true},
        RightsCase{"AdministratorByRecord", "ann", "1\r\n1\r\n1", "Closed today", false, {}, {}, "", true, true}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

// A record whose third line is 0 disables both the sign-in screen's agent button and the chat
// screen's agent choice.
TEST_F(StartupTest, AgentLineZeroDisablesBothCharacterButtons)
{
    put("Users/ann.txt", "1\r\n0\r\n0");
    auto ann = client("ann");
    ann->start();
    EXPECT_FALSE(ann->login().Command3->isEnabled());
    EXPECT_FALSE(ann->chat().AgentSelect->isEnabled());
}

// Rooms.txt lines up to End of List become combo entries in file order, blank and repeated lines
// included. Nothing after the terminator is read, and the current text starts empty.
TEST_F(StartupTest, RoomListFillsTheChoiceUpToTheTerminator)
{
    put("Rooms.txt", "Lobby\r\n\r\nLobby\r\nEnd of List\r\nNever shown\r\n");
    auto ann = client("ann");
    ann->start();
    QComboBox* rooms = ann->login().Chatroom;
    ASSERT_EQ(rooms->count(), 3);
    EXPECT_EQ(rooms->itemText(0), "Lobby");
    EXPECT_EQ(rooms->itemText(1), "");
    EXPECT_EQ(rooms->itemText(2), "Lobby");
    EXPECT_EQ(rooms->currentText(), "");
}

// Checks captions, the bold default button, the agent file dialog settings and the Tab order Nick,
// Chatroom, Server, Command3, Command1, Command2.
TEST_F(StartupTest, SignInScreenControlsAreAsDesigned)
{
    auto ann = client("ann");
    ann->start();
    startup::Login& login = ann->login();
    EXPECT_EQ(login.windowTitle(), "Parlo Login");
    EXPECT_EQ(login.Command1->text(), "&Login");
    EXPECT_EQ(login.Command2->text(), "&Quit");
    EXPECT_EQ(login.Command3->text(), "&Select Agent");
    EXPECT_TRUE(login.Command1->font().bold());
    EXPECT_FALSE(login.Image5->accessibleName().isEmpty());
    EXPECT_EQ(login.dlg.title, "Find Agent Character");
    EXPECT_EQ(login.dlg.filter, "Microsoft Agent Characters (*.acs)|*.acs");
    EXPECT_EQ(login.dlg.defaultExtension, ".acs");
    EXPECT_EQ(login.dlg.initialFolder, platform::charactersFolder());
    EXPECT_TRUE(login.dlg.hideReadOnly);

    QWidget* expected[] = {login.Nick, login.Chatroom, login.Server, login.Command3, login.Command1, login.Command2};
    // The next stop of Tab after each control (a combo box's own line edit counts as the combo box).
    auto nextStop = [](QWidget* from) {
        // Walks the focus chain forward from `from`, skipping its own children, widgets taking no
        // Tab focus and disabled ones. Coming back round to `from` yields null.
        for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
            if (from->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled())
                continue;
            return next;
        }
        return static_cast<QWidget*>(nullptr);
    };
    for (size_t i = 1; i < std::size(expected); ++i) {
        QWidget* next = nextStop(expected[i - 1]);
        // An editable combo box hands focus to its child line edit, so a stop inside the expected
        // widget counts too.
        EXPECT_TRUE(next == expected[i] || expected[i]->isAncestorOf(next)) << expected[i - 1]->objectName().toStdString();
    }
}

// The scripted file answers are a chosen path, then a cancel. The cancel leaves dlgFileName at the
// first choice, and the second dialog opens on that file.
TEST_F(StartupTest, AgentDialogKeepsTheEarlierChoiceWhenCancelled)
{
    auto ann = client("ann");
    ann->start();
    // std::nullopt scripts the user cancelling the second dialog.
    ann->dialogs.files = {QString("/chars/genie.acs"), std::nullopt};
    ann->login().Command3->click();
    ann->login().Command3->click();
    EXPECT_EQ(ann->login().dlgFileName, "/chars/genie.acs");
    // The second time the dialog opens on the file chosen the first time.
    ASSERT_EQ(ann->dialogs.fileDialogs.size(), 2);
    EXPECT_EQ(ann->dialogs.fileDialogs[0].fileName, "");
    EXPECT_EQ(ann->dialogs.fileDialogs[1].fileName, "/chars/genie.acs");
    // Both times the installed characters and the user's own are offered.
    for (const ui::FileDialogSettings& asked : ann->dialogs.fileDialogs)
        EXPECT_EQ(asked.sidebarFolders, QStringList({platform::charactersFolder(), platform::ownCharactersFolder()}));
}

TEST_F(StartupTest, WindowCloseOnTheSignInScreenQuits)
{
    auto ann = client("ann");
    ann->start();
    // Closing the sign-in window ends the program just as Quit would.
    ann->login().close();
    EXPECT_TRUE(ann->ended());
}

// With Global.txt deleted after start, a sign-in timer tick writes Yes back, keeps the user signed
// in and shows no message.
TEST_F(StartupTest, AccessCheckRecreatesAMissingGlobalFileAndNothingElse)
{
    auto ann = client("ann");
    ann->start();
    QFile::remove(file("Global.txt"));
    EXPECT_TRUE(ann->login().Timer1->tick());
    EXPECT_EQ(bytes("Global.txt"), QByteArray("Yes"));
    EXPECT_FALSE(ann->ended());
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
}

} // namespace
