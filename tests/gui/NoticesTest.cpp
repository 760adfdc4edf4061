/*
 * Checks how a room window tells its user of lines that arrive while another window is active:
 * desktop notices through the recording notifier, window alerts, and the unread count on the tray
 * icon. NoticesTest puts Ann alone in the Lobby with what is there already read, then activates a
 * plain widget, so each test starts with Ann looking elsewhere. Lines from other clients are put
 * straight in front of the transcript file and taken in by one tick of Timer1. The member list is
 * rewritten and taken in by Timer2. A parameterised suite runs each rule case through one test
 * body.
 */
#include "GuiFixture.h"

#include "platform/Locations.h"
#include "room/Notices.h"
#include "ui/Timer.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

using Notice = platform::RecordingNotifier::Notice;

// Ann sits in the Lobby, alone, her lines read; another window of the desktop is the active one.
class NoticesTest : public GuiTest {
public:
    using GuiTest::bytes;
    using GuiTest::put;

    // Both chat timers are ticked once so that the created line and the member list already count
    // as read; later ticks see only what a test adds.
    void SetUp() override
    {
        GuiTest::SetUp();
        makeRoom("Lobby", "Ann");
        ann = client("ann");
        ann->start();
        ann->enter("Ann", "Lobby");
        ASSERT_TRUE(ann->chat().isVisible());
        ann->chat().Timer1->tick();
        ann->chat().Timer2->tick();
        elsewhere.resize(100, 100);
        activate(elsewhere);
        ASSERT_FALSE(ann->chat().isActiveWindow());
    }

    // Waiting until the window is reported active makes the focus state definite before any line
    // arrives. An ASSERT in this helper ends only the helper, not the test.
    static void activate(QWidget& window)
    {
        window.show();
        window.raise();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // A line another client put in front of the transcript, and Ann's next look at it.
    void lineFromElsewhere(const QByteArray& line)
    {
        // Newest lines come first in the transcript, so the line is prepended with CR LF. The tick
        // must report that it ran.
        put("Rooms/Lobby.txt", line + "\r\n" + bytes("Rooms/Lobby.txt"));
        ASSERT_TRUE(ann->chat().Timer1->tick());
    }

    void membersInRoom(int count)
    {
        QByteArray list;
        // Entries read "Member0 (m0)", "Member1 (m1)" and so on, each ending CR LF, before the
        // terminator line.
        for (int i = 0; i < count; ++i)
            list += "Member" + QByteArray::number(i) + " (m" + QByteArray::number(i) + ")\r\n";
        put("Lists/Lobby.txt", list + "End of List");
        ann->chat().Timer2->tick();
        // The list box count confirms that Timer2 read the new list before a case's line comes in.
        ASSERT_EQ(ann->chat().UsrList->count(), count);
    }

    room::Notices& notices() { return ann->program().notices(); }

    std::unique_ptr<Client> ann;
    QWidget elsewhere;
};

TEST_F(NoticesTest, AnotherClientsLinesInTheBackgroundAreToldMarkedAndCountedUntilTheWindowIsActive)
{
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Lobby");
    ASSERT_TRUE(bob->chat().isVisible());
    // Elsewhere is made active again after Bob's windows were shown, so Ann still looks away when
    // he speaks.
    activate(elsewhere);
    // Looks like markup, and is only text.
    bob->chat().Say->setText("<b>hi</b> & <a href=\"http://x\">y</a> <img src=\"x.png\">");
    bob->chat().CommandButton1->click();

    ann->chat().Timer1->tick();
    // Bob's joining line and his message arrive in one tick and are told as one notice, joined by
    // a newline in the order written. The markup-like text must arrive unchanged.
    const QList<Notice> told{
        {"Lobby", " -- Bob has joined this room. --\n"
                  "Bob -- <b>hi</b> & <a href=\"http://x\">y</a> <img src=\"x.png\">"}};
    EXPECT_EQ(ann->notifier.notices, told);
    ASSERT_EQ(ann->notifier.alerted.size(), 1);
    EXPECT_EQ(ann->notifier.alerted[0], &ann->chat());
    // Two unread lines: the join and the message.
    EXPECT_EQ(notices().unread(), 2);
    EXPECT_EQ(notices().trayIcon()->toolTip(), "Parlo: 2 unread lines");

    lineFromElsewhere("Bob -- still there?");
    EXPECT_EQ(ann->notifier.notices.size(), 2);
    EXPECT_EQ(ann->notifier.notices.last(), Notice({"Lobby", "Bob -- still there?"}));
    EXPECT_EQ(notices().unread(), 3);

    // Activating the room window clears the count and returns the tooltip to the bare name.
    activate(ann->chat());
    EXPECT_EQ(notices().unread(), 0);
    EXPECT_EQ(notices().trayIcon()->toolTip(), "Parlo");

    // Seen as it comes in: nothing to tell.
    lineFromElsewhere("Bob -- ok");
    EXPECT_EQ(ann->notifier.notices.size(), 2);
    // Two alerts: one for each background tick that brought lines, none for the line seen with the
    // window active.
    EXPECT_EQ(ann->notifier.alerted.size(), 2);
    EXPECT_EQ(notices().unread(), 0);
}

// What comes in, in which situation, and what is told of it.
struct Case {
    const char* name;
    // Runs before the line arrives; it sets the situation or writes lines itself.
    std::function<void(NoticesTest&)> before;
    QByteArray line;  // put in by another client, unless `before` wrote it
    QList<Notice> told;
    // Expected unread count after the tick.
    int unread;
};

// Prints the case name, so gtest failure messages name the case instead of dumping the struct.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class NoticeRulesTest : public NoticesTest, public ::testing::WithParamInterface<Case> {};

void say(Client& client, const QString& text)
{
    client.chat().Say->setText(text);
    client.chat().CommandButton1->click();
}

TEST_P(NoticeRulesTest, TellsWhatOthersWroteWhileTheUserLooksElsewhere)
{
    const Case& c = GetParam();
    if (c.before)
        c.before(*this);
    // A case without a line of its own relies on before having written one, and a plain tick takes
    // it in.
    if (!c.line.isEmpty())
        lineFromElsewhere(c.line);
    else
        ann->chat().Timer1->tick();
    EXPECT_EQ(ann->notifier.notices, c.told);
    // Every case brings its lines in a single tick, so at most one alert is expected.
    EXPECT_EQ(ann->notifier.alerted.size(), c.told.isEmpty() ? 0 : 1);
    EXPECT_EQ(notices().unread(), c.unread);
}

// In the long-line case the expected notice is the line with its escape character as U+FFFD, cut
// to lineChars - 1 characters and ended by one ellipsis character.
const QString longTail = QString(300, QLatin1Char('x'));

INSTANTIATE_TEST_SUITE_P(
    , NoticeRulesTest,
    ::testing::Values(
        Case{"AMessage", {}, "Bob -- hi", {{"Lobby", "Bob -- hi"}}, 1},
        Case{"OwnLineFromThisClient", [](NoticesTest& t) { say(*t.ann, "mine"); }, {}, {}, 0},
        // The same nickname in another client is somebody else.
        Case{"SameNicknameFromAnotherClient", {}, "Ann -- mine", {{"Lobby", "Ann -- mine"}}, 1},
        // Two lines just alike: this client wrote only one of them.
        Case{"OwnLineAndTheSameFromAnotherClient",
             [](NoticesTest& t) {
                 // Ann's own line is followed by an identical line written straight to the file,
                 // so exactly one of the two is told.
                 say(*t.ann, "mine");
                 t.put("Rooms/Lobby.txt", "Ann -- mine\r\n" + t.bytes("Rooms/Lobby.txt"));
             },
             {}, {{"Lobby", "Ann -- mine"}}, 1},
        Case{"WindowActive", [](NoticesTest& t) { NoticesTest::activate(t.ann->chat()); },
             "Bob -- hi", {}, 0},
        // Quiet, but still counted on the tray icon.
        Case{"NoticesTurnedOff",
             [](NoticesTest& t) { t.notices().enabledAction()->trigger(); }, "Bob -- hi", {}, 1},
        Case{"JoinedInASmallRoom", [](NoticesTest& t) { t.membersInRoom(room::Notices::fewMembers); },
             " -- Cy has joined this room. --", {{"Lobby", " -- Cy has joined this room. --"}}, 1},
        Case{"JoinedInABigRoom", [](NoticesTest& t) { t.membersInRoom(room::Notices::fewMembers + 1); },
             " -- Cy has joined this room. --", {}, 0},
        Case{"LeftInABigRoom", [](NoticesTest& t) { t.membersInRoom(room::Notices::fewMembers + 1); },
             " -- Cy has left this room. --", {}, 0},
        Case{"MessageInABigRoom", [](NoticesTest& t) { t.membersInRoom(room::Notices::fewMembers + 1); },
             "Cy -- hi all", {{"Lobby", "Cy -- hi all"}}, 1},
        // A control character cannot reach the desktop, and a huge line is cut.
        Case{"ControlsAndALongLine", {}, "Eve -- \x1b[31m" + longTail.toUtf8(),
             {{"Lobby", ("Eve -- \uFFFD[31m" + longTail).left(room::Notices::lineChars - 1) + QChar(0x2026)}}, 1},
        // Many lines at once: the newest few, and how many came before them.
        Case{"ManyLinesAtOnce",
             [](NoticesTest& t) {
                 // Seven lines, each prepended, so "Bob -- 7" ends up first in the file. The
                 // notice shows the newest five, 3 to 7, oldest first, after a count line for the
                 // two before them, while all seven are unread.
                 QByteArray lines;
                 for (int i = 1; i <= 7; ++i)
                     lines = "Bob -- " + QByteArray::number(i) + "\r\n" + lines;
                 t.put("Rooms/Lobby.txt", lines + t.bytes("Rooms/Lobby.txt"));
             },
             {}, {{"Lobby", "(2 lines before these)\nBob -- 3\nBob -- 4\nBob -- 5\nBob -- 6\nBob -- 7"}}, 7}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(NoticesTest, ClickingANoticeTheTrayIconOrShowBringsTheRoomWindowToTheFront)
{
    // Each way of coming back is tried from the same state: elsewhere active and one new line
    // unread.
    const std::pair<const char*, std::function<void()>> clicks[] = {
        {"notice", [&] { ann->notifier.click(); }},
        {"tray icon", [&] { emit notices().trayIcon()->activated(QSystemTrayIcon::Trigger); }},
        {"Show Parlo", [&] { notices().showAction()->trigger(); }},
    };
    for (const auto& [what, click] : clicks) {
        SCOPED_TRACE(what);
        activate(elsewhere);
        lineFromElsewhere("Bob -- look");
        click();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ann->chat()));
        EXPECT_EQ(notices().unread(), 0);
    }
}

TEST_F(NoticesTest, TheChoiceIsKeptInAFileOfItsOwnAndReadByTheNextStart)
{
    // The settings file as it was before the choice, to show that turning notices off leaves it
    // alone.
    const QByteArray serverPathFile = [&] {
        QFile file(ann->settingsPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    ASSERT_TRUE(notices().enabledAction()->isChecked());

    notices().enabledAction()->trigger();
    EXPECT_FALSE(notices().enabled());
    const QString noticeFile = platform::noticeSettingsPath(ann->settingsPath);
    EXPECT_TRUE(QFile::exists(noticeFile));
    EXPECT_NE(noticeFile, ann->settingsPath);
    QFile settings(ann->settingsPath);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), serverPathFile);

    // Each new client reads the choice left by the one before. The first, made after notices were
    // turned off, starts off and turns them on; the second then starts on and turns them off
    // again.
    for (const bool on : {false, true}) {
        auto again = client("ann");
        EXPECT_EQ(again->program().notices().enabled(), on);
        EXPECT_EQ(again->program().notices().enabledAction()->isChecked(), on);
        again->program().notices().enabledAction()->trigger();
    }
}

} // namespace
