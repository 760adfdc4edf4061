/*
 * Runs whole chat clients through their windows against a room store and checks both the widgets
 * and the exact bytes left in the Rooms/, Lists/ and Global.txt files. Each test makes its files
 * with the fixture's makeRoom and put, starts a client, enters a room and then drives the clients'
 * polls by ticking their timers or by waiting for change notification. EndToEndTest and
 * RoomGoneTest run on a local folder and on the Samba share; EndToEndTest also runs with and
 * without notification. FlakyClient builds a Program by hand on a file system whose looks and
 * reads can be switched to throw between ticks, so a lost share can be tested without a server.
 */
#include "GuiFixture.h"
#include "SambaFixture.h"

#include "store/LocalFileSystem.h"
#include "store/Settings.h"
#include "store/StoreError.h"
#include "ui/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTest>

namespace {

// Collects each row's text in display order, so a member list can be compared with a QStringList
// in one expectation; an empty widget gives an empty list.
QStringList items(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

using ChatTest = GuiTest;

// The whole chat, on a folder and on the Samba share; each with the clients told of changes as the
// store notices them, and with only the timers' ticks.
enum class Where { Folder, Share };
// Notified turns on running_.changeNotification, so the view follows the store by itself; Ticked
// leaves it off, and each look happens only when the test ticks a timer.
enum class Updates { Notified, Ticked };

// Runs each TEST_P four times, once for every pair of Where and Updates built by
// INSTANTIATE_TEST_SUITE_P below.
class EndToEndTest : public GuiTest, public ::testing::WithParamInterface<std::tuple<Where, Updates>> {
protected:
    void SetUp() override
    {
        // Only the folder case runs the base SetUp; the share case sets place_ from the shared
        // Samba server instead.
        if (std::get<Where>(GetParam()) == Where::Share)
            place_ = shareStore(SambaServer::shared(), "parlo");
        else
            GuiTest::SetUp();
        // Set after the place in both branches, so every client made in the test body gets the
        // chosen update mode.
        running_.changeNotification = notified();
        // Set here, before any client starts, so the body's clients find the helper at the path
        // the build gives.
        qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH);
    }

    bool notified() const { return std::get<Updates>(GetParam()) == Updates::Notified; }

    // Notified, the view updates by itself (the test never ticks); otherwise at a tick of `timer`.
    bool updated(ui::Timer* timer, const std::function<bool()>& done)
    {
        // With notification the test never ticks and only waits in the event loop, for up to 20 s;
        // a timeout gives false.
        if (notified())
            return QTest::qWaitFor(done, 20000);
        // A tick that did nothing returns false, and && then skips done, so the check fails;
        // otherwise done must hold straight after that one tick.
        return timer->tick() && done();
    }
};

TEST_P(EndToEndTest, TwoPeopleChat)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    auto bob = client("bob");
    ann->start();
    bob->start();

    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    EXPECT_FALSE(ann->login().isVisible());
    EXPECT_EQ(ann->chat().windowTitle(), "Lobby");
    EXPECT_EQ(ann->chat().RoomName->text(), "Lobby");
    EXPECT_TRUE(ann->chat().Timer1->isEnabled());
    EXPECT_TRUE(ann->chat().Timer2->isEnabled());
    // The view shows the room as read before the joined line went in.
    EXPECT_EQ(ann->chat().said(), " -- Chatroom created by Ann --");
    // The transcript keeps the newest line first, with CRLF between lines and none after the
    // oldest, so Ann's joined line sits in front of the creation line.
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- Ann has joined this room. --\r\n -- Chatroom created by Ann --"));
    // Entering writes the member's line and then the terminator, with no CRLF after the
    // terminator.
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("Ann (ann)\r\nEnd of List"));

    ann->chat().Say->setText("hello");
    ann->chat().CommandButton1->click();
    // Posting empties the input box and puts the new line in front of the file.
    EXPECT_EQ(ann->chat().Say->text(), "");
    EXPECT_EQ(bytes("Rooms/Lobby.txt"),
              QByteArray("Ann -- hello\r\n -- Ann has joined this room. --\r\n -- Chatroom created by Ann --"));

    bob->enter("Bob", "Lobby");
    ASSERT_TRUE(bob->chat().isVisible());
    // Bob's view must start with his own joined line followed by Ann's post, which shows that
    // entering reads the whole file after writing the joined line.
    EXPECT_TRUE(updated(bob->chat().Timer1, [&] {
        return bob->chat().said().startsWith(" -- Bob has joined this room. --\r\nAnn -- hello\r\n");
    }));
    EXPECT_TRUE(bob->chat().said().contains("Ann -- hello"));

    EXPECT_TRUE(updated(ann->chat().Timer1, [&] {
        // The widget's plain text separates lines with a bare \n, while said() keeps the file's
        // CRLF.
        return ann->chat().Said->toPlainText().startsWith(" -- Bob has joined this room. --\nAnn -- hello");
    }));

    // The member list is shown sorted, so the order is fixed whichever member entered first.
    const QStringList both{"Ann (ann)", "Bob (bob)"};
    EXPECT_TRUE(updated(ann->chat().Timer2, [&] { return items(ann->chat().UsrList) == both; }));
    EXPECT_TRUE(updated(bob->chat().Timer2, [&] { return items(bob->chat().UsrList) == both; }));
    EXPECT_EQ(items(ann->chat().UsrList), both);
    EXPECT_EQ(items(bob->chat().UsrList), both);

    // While notification works, the timers only stand in for a missed event and the global switch
    // is looked at less often; without it, they poll as often as before.
    const int transcriptMs = notified() ? 30000 : 1000;
    const int othersMs = notified() ? 30000 : 5000;
    // The interval only changes once the watch has started, which is why this is waited for rather
    // than read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bob->chat().Timer1->interval() == transcriptMs; }, 20000));
    EXPECT_EQ(bob->chat().Timer2->interval(), othersMs);
    // The global switch has a watch of its own, which may begin a little later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bob->login().Timer1->interval() == othersMs; }, 20000));

    bob->chat().Leave->click();
    EXPECT_FALSE(bob->chat().isVisible());
    EXPECT_TRUE(bob->login().isVisible());
    // Leaving resets the users text to "LOGIN", replaces the view with the waiting text, stops
    // both timers and sets the transcript poll back to 1000 ms.
    EXPECT_EQ(bob->chat().usersText(), "LOGIN");
    EXPECT_EQ(bob->chat().said(), "Please wait while you are logged out...");
    EXPECT_FALSE(bob->chat().Timer1->isEnabled());
    EXPECT_FALSE(bob->chat().Timer2->isEnabled());
    EXPECT_EQ(bob->chat().Timer1->interval(), 1000);
    // The global switch stays watched on the sign-in screen.
    EXPECT_EQ(bob->login().Timer1->interval(), othersMs);
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- Bob has left this room. --\r\n"
                                                    " -- Bob has joined this room. --\r\n"
                                                    "Ann -- hello\r\n"
                                                    " -- Ann has joined this room. --\r\n"
                                                    " -- Chatroom created by Ann --"));
    // Removing Bob rewrites the list with a CRLF after the terminator, unlike the list written on
    // entering.
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("Ann (ann)\r\nEnd of List\r\n"));
    // Leaving leaves nothing behind in Bob's scratch folder.
    EXPECT_TRUE(QDir(bob->scratchFolder).isEmpty());
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
    EXPECT_TRUE(bob->dialogs.shown.isEmpty());

    // Ann's next member poll must drop Bob.
    EXPECT_TRUE(updated(ann->chat().Timer2, [&] { return items(ann->chat().UsrList) == QStringList{"Ann (ann)"}; }));
    EXPECT_EQ(items(ann->chat().UsrList), QStringList({"Ann (ann)"}));
}

// With the store on its own thread a procedure waits for it while events go on: a change noticed
// meanwhile (entering writes the member list once the watch has begun) is looked at as soon as the
// procedure is done, not at the next tick of a timer that is slow while notification works.
TEST_F(ChatTest, AChangeNoticedWhileAProcedureRunsIsLookedAtOnceItIsDone)
{
    // Not parameterized: notification, clocked timers and the store thread are all on.
    running_ = {.changeNotification = true, .clockedTimers = true, .storeThread = true};
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    // Five seconds is well under the 30000 ms interval the timers have while notification works,
    // so only a look made once the entering procedure is done can pass in time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return items(ann->chat().UsrList) == QStringList{"Ann (ann)"}; }, 5000))
        << items(ann->chat().UsrList).join(", ").toStdString();
}

TEST_P(EndToEndTest, ARoomWhoseContentWasSavedEmptyStaysUsable)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    auto bob = client("bob");
    ann->start();
    bob->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());

    // An administrator saved the room's content empty: the members see it empty.
    put("Rooms/Lobby.txt", "");
    // The tick reads the emptied file, and the view becomes empty with no message.
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_EQ(ann->chat().said(), "");

    // A newcomer gets in, and posting puts the line in front of nothing.
    bob->enter("Bob", "Lobby");
    ASSERT_TRUE(bob->chat().isVisible());
    // Bob's joined line goes in front of nothing, so the file is that line and its CRLF alone.
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- Bob has joined this room. --\r\n"));
    ann->chat().Say->setText("hello");
    ann->chat().CommandButton1->click();
    EXPECT_EQ(ann->chat().Say->text(), "");
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray("Ann -- hello\r\n -- Bob has joined this room. --\r\n"));
    EXPECT_TRUE(ann->chat().Timer1->tick());
    // said() holds the file verbatim, trailing CRLF included.
    EXPECT_EQ(ann->chat().said(), "Ann -- hello\r\n -- Bob has joined this room. --\r\n");
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('|').toStdString();
    EXPECT_TRUE(bob->dialogs.shown.isEmpty()) << bob->dialogs.texts().join('|').toStdString();
}

// The empty prefix leaves the names to the generator, which joins place and mode, e.g.
// "OnTheShareNotified" or "OnAFolderTicked"; every pair gives a different alphanumeric name, as
// gtest needs.
INSTANTIATE_TEST_SUITE_P(, EndToEndTest,
                         ::testing::Combine(::testing::Values(Where::Folder, Where::Share),
                                            ::testing::Values(Updates::Notified, Updates::Ticked)),
                         [](const ::testing::TestParamInfo<std::tuple<Where, Updates>>& info) {
                             return std::string(std::get<Where>(info.param) == Where::Share ? "OnTheShare" : "OnAFolder") +
                                    (std::get<Updates>(info.param) == Updates::Notified ? "Notified" : "Ticked");
                         });

TEST_F(ChatTest, ABigRoomShowsItsNewestPartAndNewLinesGoInFrontWhereTheReaderIs)
{
    makeRoom("Lobby", "Ann");
    QByteArray transcript;
    for (int line = 5000; line > 0; --line)
        transcript += "Bob -- line " + QByteArray::number(line) + "\r\n";
    put("Rooms/Lobby.txt", transcript);
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    ui::TranscriptView* said = ann->chat().Said;
    const auto shownLines = [said] { return said->toPlainText().split('\n'); };
    // The line at viewport point (5, 5), which is the line at the top of what the reader sees.
    const auto topLine = [said] { return said->cursorForPosition({5, 5}).block().text(); };
    // Decodes the current file with the program's own codec, so it can be compared with said() as
    // text.
    const auto whole = [&] { return ann->program().store().codec().decode(bytes("Rooms/Lobby.txt")); };

    EXPECT_TRUE(ann->chat().Timer1->tick());
    // said() holds the whole transcript even though the widget shows only part of it.
    EXPECT_EQ(ann->chat().said(), whole());
    QStringList shown = shownLines();
    // The widget shows limits().lines transcript lines plus one closing line that tells how many
    // older lines are left out.
    EXPECT_EQ(shown.size(), said->limits().lines + 1);
    EXPECT_EQ(shown.first(), " -- Ann has joined this room. --");
    EXPECT_TRUE(shown.last().endsWith(" older not shown")) << shown.last().toStdString();

    // A reader further down keeps his place while a new line comes in at the top.
    said->verticalScrollBar()->setValue(100);
    const QString reading = topLine();
    ann->chat().Say->setText("hello");
    ann->chat().CommandButton1->click();
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_EQ(topLine(), reading);
    shown = shownLines();
    EXPECT_EQ(shown.first(), "Ann -- hello");
    // The line count stays at the limit after the insert, so an older line dropped off the end.
    EXPECT_EQ(shown.size(), said->limits().lines + 1);
    EXPECT_EQ(ann->chat().said(), whole());

    // A file replaced whole is shown anew.
    put("Rooms/Lobby.txt", "Bob -- the only line\r\n");
    EXPECT_TRUE(ann->chat().Timer1->tick());
    // The widget drops the trailing newline, while said() keeps the CRLF.
    EXPECT_EQ(said->toPlainText(), "Bob -- the only line");
    EXPECT_EQ(ann->chat().said(), "Bob -- the only line\r\n");
}

TEST_F(ChatTest, ClosingTheSystemTakesAUserOutOfTheRoomBeforeTheReason)
{
    makeRoom("Lobby", "Ann");
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Lobby");
    // A closing reason followed by an empty line makes the global switch end the program.
    put("Global.txt", "Closed for the move\r\n\r\n");

    QByteArray transcriptWhenShown;
    QByteArray membersWhenShown;
    // whileOpen runs while the box is open, so the file copies taken here show what was written
    // before the reason appeared.
    bob->dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
        transcriptWhenShown = bytes("Rooms/Lobby.txt");
        membersWhenShown = bytes("Lists/Lobby.txt");
    };
    // The sign-in window's Timer1 is the global-switch check, and it runs even while the chat
    // window is showing.
    EXPECT_TRUE(bob->login().Timer1->tick());

    ASSERT_EQ(bob->dialogs.shown.size(), 1);
    EXPECT_EQ(bob->dialogs.shown[0].text, "Closed for the move");
    EXPECT_EQ(bob->dialogs.shown[0].title, "Parlo");
    EXPECT_TRUE(transcriptWhenShown.startsWith(" -- Bob has left this room. --\r\n"));
    // Bob is already out of the list when the box shows; only the terminator and its CRLF remain.
    EXPECT_EQ(membersWhenShown, QByteArray("End of List\r\n"));
    EXPECT_TRUE(bob->ended());
    EXPECT_FALSE(bob->chat().isVisible());
    EXPECT_FALSE(bob->login().isVisible());
    // Ended means ended: no timer does anything any more.
    EXPECT_FALSE(bob->chat().Timer1->tick());
    EXPECT_FALSE(bob->login().Timer1->tick());
}

TEST_F(ChatTest, VanishedTranscriptReturnsToTheSignInScreenWritingNothing)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // Kept so it can be shown below that the member list is not touched on this path.
    const QByteArray members = bytes("Lists/Lobby.txt");
    // file() gives the full path of a store file, so the transcript is removed behind the client's
    // back.
    ASSERT_TRUE(QFile::remove(file("Rooms/Lobby.txt")));

    EXPECT_TRUE(ann->chat().Timer1->tick());

    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_EQ(ann->dialogs.shown[0].text,
              "Parlo cannot load the chat room file.   You are now being returned to the login screen.");
    EXPECT_EQ(ann->dialogs.shown[0].title, "Parlo");
    EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::None);
    EXPECT_FALSE(ann->chat().Timer1->isEnabled());
    EXPECT_FALSE(ann->chat().Timer2->isEnabled());
    EXPECT_FALSE(ann->chat().isVisible());
    EXPECT_TRUE(ann->login().isVisible());
    // Nothing re-creates the transcript or writes a left line.
    EXPECT_FALSE(exists("Rooms/Lobby.txt"));
    EXPECT_EQ(bytes("Lists/Lobby.txt"), members);
    // Unlike Leave, this way back to the sign-in screen does not set the users text to "LOGIN".
    EXPECT_NE(ann->chat().usersText(), "LOGIN");
}

// A room deleted while its user is in it is one event and one message, however many looks were
// asked for meanwhile (a tick while the poll reads, a change noticed): on a folder and on the share,
// the room deleted right after entering it and a while later.
class RoomGoneTest : public GuiTest, public ::testing::WithParamInterface<Where> {
protected:
    // Like EndToEndTest's setup, except that running_ is replaced whole, so notification is always
    // on here.
    void SetUp() override
    {
        if (GetParam() == Where::Share)
            place_ = shareStore(SambaServer::shared(), "parlo");
        else
            GuiTest::SetUp();
        running_ = {.changeNotification = true, .clockedTimers = true, .storeThread = true};
        qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH);
    }
};

TEST_P(RoomGoneTest, ADeletedRoomIsToldOnce)
{
    // Two rounds, each with a fresh client: the room is deleted at once, and 1500 ms after
    // entering.
    for (const int deletedAfterMs : {0, 1500}) {
        SCOPED_TRACE(deletedAfterMs);
        // The previous round removed the transcript, so each round makes the room again.
        makeRoom("Lobby", "Ann");
        auto ann = client("ann");
        ann->start();
        ann->enter("Ann", "Lobby");
        ASSERT_TRUE(ann->chat().isVisible());
        QTest::qWait(deletedAfterMs);

        remove("Rooms/Lobby.txt");
        // A look asked for while one is under way.
        ann->chat().Timer1->tick();
        ann->chat().Timer1->tick();
        // Waits up to 10 s for the first message; a second one is caught by the check below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ann->dialogs.shown.isEmpty(); }, 10000));
        // Every look that was under way or asked for has come back by now.
        QTest::qWait(2000);
        // Exactly one message must be in the list, however many looks came back after the
        // deletion.
        EXPECT_EQ(ann->dialogs.texts(),
                  QStringList{"Parlo cannot load the chat room file.   You are now being returned to the login screen."});
        EXPECT_FALSE(ann->chat().isVisible());
        EXPECT_TRUE(ann->login().isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(, RoomGoneTest, ::testing::Values(Where::Folder, Where::Share),
                         [](const ::testing::TestParamInfo<Where>& info) {
                             // Gives OnTheShare or OnAFolder, so each instance has a distinct
                             // name.
                             return std::string(info.param == Where::Share ? "OnTheShare" : "OnAFolder");
                         });

// A mount that went away leaves an empty folder: the room files and their folders are all gone.
TEST_F(ChatTest, AStoreGoneAsAWholeIsAFailureNotAVanishedRoom)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // The store's folder is Chat under root(); renaming it away removes every room file and folder
    // at once, like a mount that went away.
    ASSERT_TRUE(QDir(root()).rename("Chat", "Chat.away"));

    // Two rounds of both polls check that a repeated failure still opens no box and keeps the
    // timers running.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(ann->chat().Timer1->tick());
        EXPECT_TRUE(ann->chat().Timer2->tick());
    }
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
    // The status line names the room file it could not reach.
    EXPECT_TRUE(ann->chat().status().contains("Lobby.txt")) << ann->chat().status().toStdString();
    EXPECT_TRUE(ann->chat().isVisible());
    EXPECT_TRUE(ann->chat().Timer1->isEnabled());
    EXPECT_FALSE(QDir(root()).exists("Chat"));  // nothing made in its place

    // Once the folder is back, one tick of each poll reloads the view and reports recovery in the
    // status line.
    ASSERT_TRUE(QDir(root()).rename("Chat.away", "Chat"));
    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_TRUE(ann->chat().Timer2->tick());
    EXPECT_TRUE(ann->chat().said().startsWith(" -- Ann has joined this room. --"));
    EXPECT_EQ(ann->chat().status(), "The share answers again.");
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
}

TEST_F(ChatTest, VanishedMemberListIsRecreatedEmptyAndShownEmptyAtTheNextPoll)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // Timer2 is the member-list poll; this first tick fills the widget before the file is removed.
    ann->chat().Timer2->tick();
    ASSERT_EQ(items(ann->chat().UsrList), QStringList({"Ann (ann)"}));
    ASSERT_TRUE(QFile::remove(file("Lists/Lobby.txt")));

    // The first poll after removal re-creates the file with only the terminator and no CRLF, but
    // leaves the shown list as it was.
    EXPECT_TRUE(ann->chat().Timer2->tick());
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List"));
    EXPECT_EQ(items(ann->chat().UsrList), QStringList({"Ann (ann)"}));

    // Only the next poll reads the re-created list and empties the widget, and neither step opens
    // a box.
    EXPECT_TRUE(ann->chat().Timer2->tick());
    EXPECT_TRUE(items(ann->chat().UsrList).isEmpty());
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
}

TEST_F(ChatTest, MemberListIsSortedIgnoringCaseAndStopsAtTheTerminator)
{
    makeRoom("Lobby", "Ann");
    // The expected result shows that the list is sorted ignoring case, that the empty line is kept
    // and sorts first, and that nothing after "End of List" is read.
    put("Lists/Lobby.txt", "zed (z)\r\nAnn (a)\r\n\r\nbob (b)\r\nEnd of List\r\nghost (g)\r\n");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    EXPECT_EQ(items(ann->chat().UsrList), QStringList({"", "Ann (a)", "bob (b)", "zed (z)"}));
}

TEST_F(ChatTest, AdministratorClearsTheRoom)
{
    makeRoom("Lobby", "Ann");
    // With this user file written before the client starts, the Clear button is shown, as the
    // assertion below checks.
    put("Users/ann.txt", "1\r\n1\r\n1");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().Clear->isVisible());
    ann->chat().Clear->click();
    // Clearing replaces the whole transcript with one line and no CRLF.
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- An Administrator has cleared the contents of this room. --"));
}

TEST_F(ChatTest, QuitLeavesThenEnds)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // CommandButton2 is Quit: it writes the left line and removes the member, then ends the
    // program.
    ann->chat().CommandButton2->click();
    EXPECT_TRUE(ann->ended());
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith(" -- Ann has left this room. --\r\n"));
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List\r\n"));
}

// The room's name above the member list fits its label: a long one is cut short with an ellipsis
// and is whole in the tooltip, while the room itself is still the one of the whole name.
TEST_F(ChatTest, ARoomNameFitsItsLabelAndTheRoomKeepsItsWholeName)
{
    // Each case gives a room name and whether its label is expected to be cut short.
    const struct {
        QString room;
        bool cut;
    } cases[] = {
        {"Lobby", false},
        {"Sales and marketing, second floor east wing, weekly planning", true},
        {"Averyveryverylongroomnamewithoutanyplacetobreakit", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room.toStdString());
        makeRoom(c.room, "Ann");
        auto ann = client("ann");
        ann->start();
        ann->enter("Ann", c.room);
        ASSERT_TRUE(ann->chat().isVisible());
        QLabel* label = ann->chat().RoomName;
        const QString shown = label->text();
        if (c.cut) {
            // U+2026 is the horizontal ellipsis character.
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            // With line breaks and spaces removed, the label still differs from the name, so text
            // was dropped and not only wrapped.
            EXPECT_NE(QString(shown).remove('\n').remove(' '), QString(c.room).remove(' '));
        } else {
            EXPECT_EQ(shown, c.room);
        }
        const QFontMetrics metrics(label->font());
        const QStringList lines = shown.split('\n');
        // Every wrapped line must fit the label's height and width in the label's own font.
        EXPECT_LE(lines.size() * metrics.lineSpacing(), label->contentsRect().height());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
        // The tooltip may be rich text; as plain text it must be the whole name.
        EXPECT_EQ(QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText(), c.room);

        ann->chat().Say->setText("hello");
        ann->chat().CommandButton1->click();
        // The files are named after the whole room name, not the shortened label.
        EXPECT_TRUE(bytes("Rooms/" + c.room + ".txt").startsWith("Ann -- hello\r\n"));
        EXPECT_EQ(bytes("Lists/" + c.room + ".txt"), QByteArray("Ann (ann)\r\nEnd of List"));
        ann->chat().Leave->click();
        EXPECT_TRUE(bytes("Rooms/" + c.room + ".txt").startsWith(" -- Ann has left this room. --\r\n"));
        EXPECT_EQ(bytes("Lists/" + c.room + ".txt"), QByteArray("End of List\r\n"));
    }
}

TEST_F(ChatTest, WindowCloseLeavesTheRoom)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // Closing the window leaves the room like Leave does: the program keeps running and the
    // sign-in window shows again.
    ann->chat().close();
    EXPECT_FALSE(ann->ended());
    EXPECT_TRUE(ann->login().isVisible());
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith(" -- Ann has left this room. --\r\n"));
}

TEST_F(ChatTest, AccessKeysWorkWithAlt)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->login().Nick->setText("Ann");
    ann->login().Chatroom->setEditText("Lobby");
    // The window must be active for the Alt key to reach its shortcuts; QTRY_VERIFY then polls
    // until the check holds or its timeout runs out.
    QApplication::setActiveWindow(&ann->login());
    QTest::keyClick(&ann->login(), Qt::Key_L, Qt::AltModifier);
    QTRY_VERIFY(ann->chat().isVisible());

    ann->chat().Say->setText("by keyboard");
    QApplication::setActiveWindow(&ann->chat());
    QTest::keyClick(&ann->chat(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(bytes("Rooms/Lobby.txt").startsWith("Ann -- by keyboard\r\n"));
}

TEST_F(ChatTest, NoTickRunsWhileAMessageIsOpen)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    // Starts true, so the check passes only if the tick made while the box is open returned false.
    bool ticked = true;
    ann->dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) { ticked = ann->chat().Timer2->tick(); };
    // With the transcript gone, the next Timer1 tick opens the vanished-room message, and during
    // it whileOpen tries a member-list tick.
    QFile::remove(file("Rooms/Lobby.txt"));
    ann->chat().Timer1->tick();
    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_FALSE(ticked);
}

// A store whose looks and reads can be made to fail, as a lost share does.
class FlakyFileSystem : public store::LocalFileSystem {
public:
    using LocalFileSystem::LocalFileSystem;
    // Switched by the test between ticks; while it is set, every stamp and readAll throws, and
    // calls that are not overridden still reach the disk.
    bool failing = false;
    // Throws the same kind of StoreError a failed look at a share gives, naming the file by its
    // display path.
    store::FileStamp stamp(const QString& path) override
    {
        if (failing)
            throw store::StoreError::failed("look at", displayPath(path), "the share is not reachable");
        return LocalFileSystem::stamp(path);
    }
    // Reads fail the same way; writes are not overridden and keep working.
    QByteArray readAll(const QString& path) override
    {
        if (failing)
            throw store::StoreError::failed("read", displayPath(path), "the share is not reachable");
        return LocalFileSystem::readAll(path);
    }
};

// A client in Lobby on a store that can be made to fail; its timers tick only when a test ticks them.
struct FlakyClient {
    FlakyClient(const QString& root, const QString& home)
        : backends([this](const QString& server) {
              auto fs = std::make_unique<FlakyFileSystem>(server);
              flaky = fs.get();
              return fs;
          })
    {
        // The program holds pointers to backends, dialogs and agent; program is the last member
        // declared, so it is destroyed first and those members outlive it.
        app::Parts parts;
        parts.backends = &backends;
        parts.dialogs = &dialogs;
        parts.agent = &agent;
        parts.loginName = "ann";
        parts.settingsPath = home + "/Parlo.ini";
        parts.scratchFolder = home;
        // With the clock off and no store thread, timers act only when ticked and each tick runs
        // to the end before it returns.
        parts.clockedTimers = false;
        parts.storeThread = false;
        program = std::make_unique<app::Program>(parts);
        // Two read attempts 1 ms apart keep each failing poll short.
        program->store().setTiming({.readAttempts = 2, .readRetryMs = 1, .lock = {}});
        // The root is saved into the local settings before start, so the program opens its store
        // there.
        program->localSettings().save(root);
        program->start();
        // The splash tick moves the program on to the sign-in window, where the room is typed and
        // Command1 enters it.
        program->splash().Timer1->tick();
        program->login().Chatroom->setEditText("Lobby");
        program->login().Command1->click();
    }

    FlakyFileSystem* flaky = nullptr;
    store::Backends backends;
    ScriptedDialogs dialogs;
    agent::RecordingAgent agent;
    std::unique_ptr<app::Program> program;
};

TEST_F(ChatTest, APollThatFailsIsToldInTheStatusLineUntilItSucceeds)
{
    makeRoom("Lobby", "Ann");
    FlakyClient ann(root(), homeDir_.path());
    app::Program& program = *ann.program;
    ScriptedDialogs& dialogs = ann.dialogs;
    ASSERT_TRUE(program.chat().isVisible());
    ASSERT_NE(ann.flaky, nullptr);

    // In the status line while it lasts, never in a box.
    ann.flaky->failing = true;
    // Four failing polls in a row still open no box and leave the user in the room.
    for (int i = 0; i < 4; ++i)
        program.chat().Timer1->tick();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(program.chat().status().contains("not reachable")) << program.chat().status().toStdString();
    EXPECT_TRUE(program.chat().isVisible());

    ann.flaky->failing = false;
    program.chat().Timer1->tick();
    // One good poll clears the status line, and a new failure sets it again.
    EXPECT_EQ(program.chat().status(), "");
    ann.flaky->failing = true;
    program.chat().Timer1->tick();
    EXPECT_TRUE(program.chat().status().contains("not reachable")) << program.chat().status().toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The access check runs on a timer: when it cannot read the global settings it says so in the
// status line, leaves the user where they are and looks again at the next tick.
TEST_F(ChatTest, AnAccessCheckThatFailsIsToldInTheStatusLineAndTriedAgain)
{
    makeRoom("Lobby", "Ann");
    FlakyClient ann(root(), homeDir_.path());
    app::Program& program = *ann.program;
    ASSERT_TRUE(program.chat().isVisible());
    ASSERT_NE(ann.flaky, nullptr);

    ann.flaky->failing = true;
    // Calls the handler directly three times, so each call runs the access check once.
    for (int i = 0; i < 3; ++i)
        program.login().Timer1_Timer();
    EXPECT_TRUE(ann.dialogs.shown.isEmpty()) << ann.dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(program.chat().status().contains("Global.txt")) << program.chat().status().toStdString();
    // The status line names the file it could not read and says that Parlo will try again.
    EXPECT_TRUE(program.chat().status().endsWith("Parlo keeps trying.")) << program.chat().status().toStdString();
    EXPECT_FALSE(program.hasEnded());
    EXPECT_TRUE(program.chat().isVisible());

    // The next tick that reads the file clears the line, and acts on what it reads.
    ann.flaky->failing = false;
    program.login().Timer1_Timer();
    EXPECT_EQ(program.chat().status(), "");
    // With reads working again, the next check reads the closing reason and ends the program with
    // one message.
    put("Global.txt", "Closed for the move\r\n\r\n");
    program.login().Timer1_Timer();
    EXPECT_TRUE(program.hasEnded());
    ASSERT_EQ(ann.dialogs.shown.size(), 1) << ann.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(ann.dialogs.shown[0].text, "Closed for the move");
}

TEST_F(ChatTest, MissingRoomAnsweredNoWritesNothing)
{
    auto ann = client("ann");
    ann->start();
    // Scripted answers: the "create it?" question is answered No.
    ann->dialogs.answers = {ui::Answer::No};
    ann->enter("Ann", "Nowhere");
    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_EQ(ann->dialogs.shown[0].text, "Parlo cannot find the room specified.   Would you like to create it?");
    EXPECT_EQ(ann->dialogs.shown[0].title, "Create New Room");
    EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::Question);
    EXPECT_EQ(ann->dialogs.shown[0].buttons, ui::Buttons::YesNo);
    // Declining creates neither the transcript nor the member list and leaves the user at sign-in.
    EXPECT_FALSE(exists("Rooms/Nowhere.txt"));
    EXPECT_FALSE(exists("Lists/Nowhere.txt"));
    EXPECT_TRUE(ann->login().isVisible());
}

TEST_F(ChatTest, RoomWithoutMemberListIsEnteredAndGetsOne)
{
    put("Rooms/Lobby.txt", " -- Chatroom created by Ann --");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "lobby");  // other letter case finds the same room
    ASSERT_TRUE(ann->chat().isVisible());
    // The title keeps the name as typed, and the new member list is written under that spelling,
    // while the transcript keeps its own.
    EXPECT_EQ(ann->chat().windowTitle(), "lobby");
    EXPECT_EQ(bytes("Lists/lobby.txt"), QByteArray("Ann (ann)\r\nEnd of List"));
    EXPECT_EQ(bytes("Rooms/Lobby.txt"), QByteArray(" -- Ann has joined this room. --\r\n -- Chatroom created by Ann --"));
}

TEST_F(ChatTest, ARoomNameTheStoreRefusesIsReported)
{
    auto ann = client("ann");
    ann->start();
    // A name that reaches outside the Rooms folder is refused with a critical message, and no chat
    // window opens.
    ann->enter("Ann", "../Users/ann");
    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::Critical);
    EXPECT_FALSE(ann->chat().isVisible());
}

} // namespace
