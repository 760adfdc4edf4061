// Text typed or pasted by a user, or read from the store, is never more than it looks: a one-line
// box puts no line break into a file, and stored text is shown as the characters it holds.
#include "AdminFixture.h"

#include "ui/QtDialogs.h"
#include "ui/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTimer>

#include <functional>

namespace {

// Pastes `text` into `box` through the clipboard, as a user does; the box keeps every character.
void paste(QLineEdit* box, const QString& text)
{
    // Sets the clipboard, empties the box and pastes, so the text reaches the box the way a user's
    // paste does rather than through setText.
    QGuiApplication::clipboard()->setText(text);
    box->clear();
    box->paste();
    // Records a fatal failure and returns from this helper if the box dropped or changed any
    // character, since the checks that follow assume the line break arrived.
    ASSERT_EQ(box->text(), text) << "the paste did not reach the box whole";
}

// Every file below Chat, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString& chatFolder)
{
    // Keys are paths relative to the Chat folder, so two snapshots compare equal exactly when no
    // file was added, removed or changed.
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a write to one is not missed.
    QDirIterator it(chatFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        // mid cuts the Chat folder prefix off the full path.
        files.insert(path.mid(chatFolder.size()), f.readAll());
    }
    return files;
}

// Adds to the administrator fixture two rooms made by Ann, the password Key for Vault, an ordinary
// record for bob and an open Global.txt, so every box under test has a screen to reach.
class OneLineBoxTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        makeRoom("Lobby", "Ann");
        makeRoom("Vault", "Ann");
        put("Rooms/PW/Vault.txt", "Key\r\n\r\n");
        put("Users/bob.txt", "1\r\n0\r\n1");
        put("Global.txt", "Yes");
    }
};

// One one-line box: how to reach its screen, how to paste into it and confirm, the text holding a
// line break, and the words the refusal must contain.
struct BoxCase {
    const char* name;
    // Brings up the screen of the box, as the administrator's client.
    std::function<void(Client&)> open;
    // Puts the pasted text in the box and presses the button that would write it.
    std::function<void(Client&, const QString& pasted)> pasteAndConfirm;
    QString pasted;
    QString boxWords;  // what the refusal calls the box
};

// Prints only the case name in test output, as the std::function members cannot be printed.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class OneLineBoxRefusalTest : public OneLineBoxTest, public ::testing::WithParamInterface<BoxCase> {};

// The Chat tree is snapshotted after open(), so only writes caused by the confirm count. The
// refusal must be one more critical message naming the box in any letter case, with the chat
// screen not entered and the program still running.
TEST_P(OneLineBoxRefusalTest, APastedLineBreakIsRefusedNamingTheBoxAndNothingIsWritten)
{
    const BoxCase& c = GetParam();
    auto admin = administrator();
    c.open(*admin);
    const QMap<QString, QByteArray> before = filesBelow(root() + "/Chat");
    const qsizetype messagesBefore = admin->dialogs.shown.size();

    c.pasteAndConfirm(*admin, c.pasted);

    EXPECT_EQ(filesBelow(root() + "/Chat"), before);
    // Exactly one new message: the refusal and nothing else.
    ASSERT_EQ(admin->dialogs.shown.size(), messagesBefore + 1) << admin->dialogs.texts().join('|').toStdString();
    const ScriptedDialogs::Shown& refusal = admin->dialogs.shown.last();
    EXPECT_TRUE(refusal.text.contains(c.boxWords, Qt::CaseInsensitive)) << refusal.text.toStdString();
    EXPECT_EQ(refusal.icon, ui::Icon::Critical);
    EXPECT_FALSE(admin->chat().isVisible());
    EXPECT_FALSE(admin->ended());
}

// Shortcuts to a client's two administration screens.
admin::UserAdmin& userAdmin(Client& c) { return c.program().userAdmin(); }
admin::frmRoomAdmin& roomAdmin(Client& c) { return c.program().roomAdmin(); }

// Each pasted text holds a CR, LF or vertical tab that, written unchanged, would split a store
// line. Examples are an End of List terminator or a creation line.
INSTANTIATE_TEST_SUITE_P(
    Boxes, OneLineBoxRefusalTest,
    ::testing::Values(
        BoxCase{"Nick", [](Client&) {},
                [](Client& c, const QString& pasted) {
                    // Lobby exists, so without the refusal this click would sign straight in.
                    paste(c.login().Nick, pasted);
                    c.login().Chatroom->setEditText("Lobby");
                    c.login().Command1->click();
                },
                "Mal\r\nEnd of List\r\nX", "nickname"},
        BoxCase{"NickIntoANewRoom", [](Client&) {},
                [](Client& c, const QString& pasted) {
                    paste(c.login().Nick, pasted);
                    // Attic does not exist. The scripted Yes answers the question the click may
                    // raise, and the creation screen is confirmed if it showed, so the refusal
                    // must come at one of these steps.
                    c.dialogs.answers = {ui::Answer::Yes};
                    c.login().Chatroom->setEditText("Attic");
                    c.login().Command1->click();
                    if (c.program().newRoom().isVisible())
                        c.program().newRoom().Command1->click();
                },
                "Mal\nX", "nickname"},
        // The nickname box stays open under the prompt and the creation screen: changed there, it is
        // refused all the same.
        BoxCase{"NickChangedUnderThePasswordPrompt", [](Client& c) { c.enter("Boss", "Vault"); },
                [](Client& c, const QString& pasted) {
                    // The nickname is pasted after the password prompt opened, so it must be
                    // checked when the prompt is confirmed, not only at sign-in.
                    paste(c.login().Nick, pasted);
                    c.program().enterPW().PW->setText("Key");
                    c.program().enterPW().Command1->click();
                },
                "Mal\r\nEnd of List", "nickname"},
        BoxCase{"NickChangedUnderRoomCreation",
                [](Client& c) {
                    c.dialogs.answers = {ui::Answer::Yes};
                    c.enter("Boss", "Attic");
                },
                [](Client& c, const QString& pasted) {
                    paste(c.login().Nick, pasted);
                    c.program().newRoom().Command1->click();
                },
                "Mal\n -- Chatroom created by Ann --", "nickname"},
        BoxCase{"RoomPasswordPrompt", [](Client& c) { c.enter("Boss", "Vault"); },
                [](Client& c, const QString& pasted) {
                    // Vault's correct password Key, followed by a line break.
                    paste(c.program().enterPW().PW, pasted);
                    c.program().enterPW().Command1->click();
                },
                "Key\r\nX", "password"},
        BoxCase{"NewRoomPassword",
                [](Client& c) {
                    c.dialogs.answers = {ui::Answer::Yes};
                    c.enter("Boss", "Attic");
                },
                [](Client& c, const QString& pasted) {
                    paste(c.program().newRoom().PW1, pasted);
                    // Both password boxes hold the same text, so only the line break can cause the
                    // refusal, not a mismatch.
                    c.program().newRoom().PW2->setText(pasted);
                    c.program().newRoom().Command1->click();
                },
                "abc\r\n", "password"},
        BoxCase{"NewRoomPasswordConfirmation",
                [](Client& c) {
                    c.dialogs.answers = {ui::Answer::Yes};
                    c.enter("Boss", "Attic");
                },
                [](Client& c, const QString& pasted) {
                    c.program().newRoom().PW1->setText("abc");
                    // Only the confirmation box carries the break, here a vertical tab after the
                    // matching abc.
                    paste(c.program().newRoom().PW2, pasted);
                    c.program().newRoom().Command1->click();
                },
                "abc\x0b", "confirm"},
        BoxCase{"FixedNickname",
                [](Client& c) {
                    // Image5, enabled only for administrators, opens user administration. Bob's
                    // record is chosen and set to a fixed nickname before the paste.
                    QTest::mouseClick(c.login().Image5, Qt::LeftButton);
                    clickEntry(userAdmin(c).UsrLst, "bob.txt");
                    userAdmin(c).NoNick->click();
                },
                [](Client& c, const QString& pasted) {
                    paste(userAdmin(c).DefaultNick, pasted);
                    userAdmin(c).CommandButton4->click();
                },
                "Vic\r\n1", "fixed nickname"},
        BoxCase{"RegisteredUserName", [](Client& c) { QTest::mouseClick(c.login().Image5, Qt::LeftButton); },
                [](Client& c, const QString& pasted) {
                    // The new user's name comes from a scripted input box, not a line edit, so no
                    // paste is needed.
                    c.dialogs.inputs = {pasted};
                    userAdmin(c).CommandButton1->click();
                },
                "eve\r\nx", "user name"},
        BoxCase{"ReasonForClosing",
                [](Client& c) {
                    QTest::mouseClick(c.login().Label1, Qt::LeftButton);
                    roomAdmin(c).Check1->click();
                },
                [](Client& c, const QString& pasted) {
                    // The reason box is reached with Check1 clicked during open(), then confirmed
                    // with Command2.
                    paste(roomAdmin(c).Reason, pasted);
                    roomAdmin(c).Command2->click();
                },
                "Closed\r\nYes", "reason"},
        BoxCase{"RoomAdministrationPassword",
                [](Client& c) {
                    QTest::mouseClick(c.login().Label1, Qt::LeftButton);
                    clickEntry(roomAdmin(c).roomselect, "Lobby.txt");
                },
                [](Client& c, const QString& pasted) {
                    paste(roomAdmin(c).Password, pasted);
                    roomAdmin(c).SaveData->click();
                },
                "new\r\n", "password"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// Three refused pastes at Vault's prompt neither end the program nor change bob's record, so a
// refusal is kept apart from a wrong guess.
TEST_F(OneLineBoxTest, ARefusedPasswordIsNotCountedAsAWrongOne)
{
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Vault");
    startup::EnterPW& prompt = bob->program().enterPW();
    for (int i = 0; i < 3; ++i) {
        paste(prompt.PW, "no\r\n");
        prompt.Command1->click();
    }
    EXPECT_FALSE(bob->ended());
    EXPECT_EQ(bytes("Users/bob.txt"), QByteArray("1\r\n0\r\n1"));
}

// A pasted chat message and the exact line expected at the front of the room file.
struct SayCase {
    const char* name;
    QString pasted;
    QByteArray posted;  // the line put in front of the transcript
};

void PrintTo(const SayCase& c, std::ostream* os) { *os << c.name; }

class PastedMessageTest : public GuiTest, public ::testing::WithParamInterface<SayCase> {};

// After sending in Lobby, the room file must be the posted line and CR LF in front of its earlier
// bytes, with the Say box emptied.
TEST_P(PastedMessageTest, IsPostedAsOneLine)
{
    const SayCase& c = GetParam();
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    const QByteArray before = bytes("Rooms/Lobby.txt");

    paste(ann->chat().Say, c.pasted);
    ann->chat().CommandButton1->click();

    EXPECT_EQ(bytes("Rooms/Lobby.txt"), c.posted + "\r\n" + before);
    EXPECT_EQ(ann->chat().Say->text(), "");
}

// Posted lines start with the nickname and " -- ". A run of line breaks, tabs or control
// characters becomes one space, so \r\n\r\n\r\n between words gives one space, and BEL then ESC
// gives one space before [2J. Ordinary spaces, ampersands and tags are kept as typed, leading and
// doubled ones included.
INSTANTIATE_TEST_SUITE_P(
    Cases, PastedMessageTest,
    ::testing::Values(
        SayCase{"ForgedLeftLine", "line one\r\n -- Mallory has left this room. --",
                "Ann -- line one  -- Mallory has left this room. --"},
        SayCase{"Paragraph", "first line\nsecond line\r\n\r\n\r\nthird line",
                "Ann -- first line second line third line"},
        SayCase{"BareCarriageReturns", "a\rb\r\rc", "Ann -- a b c"},
        SayCase{"UnicodeSeparators", QString("a") + QChar(0x2028) + "b" + QChar(0x2029) + QChar(0x85) + "c",
                "Ann -- a b c"},
        SayCase{"TabsAndOtherControls", QString("col1\tcol2") + QChar(0x07) + QChar(0x1b) + "[2J" + QChar(0x7f) + "end",
                "Ann -- col1 col2 [2J end"},
        SayCase{"PlainTextIsKept", "  two  blanks, & <b>tags</b>  ", "Ann --   two  blanks, & <b>tags</b>  "}),
    [](const ::testing::TestParamInfo<SayCase>& info) { return std::string(info.param.name); });

// The message box of the program: a reason read from the store, holding markup, is shown as the
// characters it holds, never as a heading, a link or a picture.
TEST(StoredTextShownTest, AMessageBoxShowsMarkupAsPlainText)
{
    // Markup that a rich-text message box would render as a heading, a link and a picture.
    const QString reason = "<h1>Closed</h1><a href=\"http://evil.example/\">log in here</a><img src=\"/etc/x.png\">";
    ui::QtDialogs dialogs;
    bool looked = false;
    // The box is modal, so the check runs from a zero timer that fires inside its event loop,
    // reads the box, then presses OK to let message() return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), reason);
        looked = true;
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.message(reason, ui::Buttons::Ok, ui::Icon::Critical, ui::programTitle);
    // Shows the timer body ran; a box that never opened would otherwise leave its checks unrun.
    EXPECT_TRUE(looked);
}

// Every label of every screen is plain text: a room name, or any other stored text a label may
// come to show, can never become rich text.
TEST_F(OneLineBoxTest, NoLabelOfAnyScreenRendersMarkup)
{
    auto admin = administrator();
    admin->enter("Boss", "Lobby");
    ASSERT_TRUE(admin->chat().isVisible());
    app::Program& p = admin->program();
    const QList<QWidget*> screens = {&p.splash(), &p.login(),     &p.chat(),     &p.newRoom(),
                                     &p.enterPW(), &p.userAdmin(), &p.roomAdmin()};
    for (QWidget* screen : screens) {
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            // Labels showing a pixmap carry no text to check.
            if (!label->pixmap().isNull())
                continue;  // a picture
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << screen->objectName().toStdString() << "." << label->objectName().toStdString();
        }
    }
}

// Stored text cannot change how what follows it is shown, in the transcript and in the member list:
// direction controls left open (or closing what was never opened) are dropped, right-to-left text
// is kept to itself between U+2068 and U+2069, and a long stack of combining marks keeps its first
// few. The files keep their bytes.
TEST_F(OneLineBoxTest, StoredTextCannotReorderOrDrawOverWhatFollows)
{
    // U+2068 and U+2069 are the first strong isolate and pop directional isolate marks, and U+0301
    // is a combining acute accent.
    const QString isolate(QChar(0x2068));
    const QString endIsolate(QChar(0x2069));
    const QString accent(QChar(0x0301));
    // A leading U+202E override is dropped. A lone U+202C or U+2069 with nothing to close is
    // dropped. A U+202A left open is dropped along with the stray U+2069. A U+202B closed by its
    // own U+202C is kept, but the entry is wrapped in isolates, as is the UTF-8 case. Forty
    // accents are cut to four.
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {"Bob (bob)", "Bob (bob)"},
        {QChar(0x202E) + QString("evil (w)"), "evil (w)"},
        {QChar(0x202C) + QString("pop") + QChar(0x2069) + " (x)", "pop (x)"},
        {QString("lre") + QChar(0x202A) + "x" + QChar(0x2069) + " (y)", "lrex (y)"},
        {QString("in ") + QChar(0x202B) + "order" + QChar(0x202C) + " (v)",
         isolate + "in " + QChar(0x202B) + "order" + QChar(0x202C) + " (v)" + endIsolate},
        {QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12 (h)"),
         isolate + QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12 (h)") + endIsolate},
        {"zalgo" + accent.repeated(40) + " (z)", "zalgo" + accent.repeated(4) + " (z)"},
    };
    QByteArray transcript;
    QByteArray members;
    QStringList shownLines;
    // Ann joins the list on entering, so her own entry is expected beside the stored ones.
    QStringList shownEntries = {"Ann (ann)"};
    for (const auto& c : cases) {
        // Each stored string is both a transcript line and a member entry.
        transcript += c.stored.toUtf8() + "\r\n";
        members += c.stored.toUtf8() + "\r\n";
        shownLines.append(c.shown);
        shownEntries.append(c.shown);
    }
    put("Rooms/Lobby.txt", transcript);
    // The member file ends with End of List, so every stored entry lies before the terminator.
    put("Lists/Lobby.txt", members + "End of List");

    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    // Ticking both chat timers once brings the stored transcript and member list onto the screen,
    // as the checks below need.
    ann->chat().Timer1->tick();
    ann->chat().Timer2->tick();

    // Below the joined line.
    QStringList lines;
    // Block 0 is the joined line. Empty blocks are removed before comparing.
    for (QTextBlock block = ann->chat().Said->document()->findBlockByNumber(1); block.isValid(); block = block.next())
        lines.append(block.text());
    lines.removeAll(QString());
    EXPECT_EQ(lines, shownLines);
    QStringList entries;
    for (int i = 0; i < ann->chat().UsrList->count(); ++i)
        entries.append(ann->chat().UsrList->item(i)->text());
    // Both lists are sorted, so only which entries show is compared, not their order.
    entries.sort();
    shownEntries.sort();
    EXPECT_EQ(entries, shownEntries);

    // The transcript file still ends with the stored bytes unchanged, and the member file still
    // contains them.
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").endsWith(transcript));
    EXPECT_TRUE(bytes("Lists/Lobby.txt").contains(members));
}

} // namespace
