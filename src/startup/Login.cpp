/*
 * Builds the sign-in window and wires each button and clickable through ui::connectProcedure on
 * the program's single-work guard, so user actions run one at a time. Entering a room goes from
 * star to checkpw, and then either to the password prompt or to showRoom, which opens the chat
 * screen, joins the member list and hides this window. An unknown room leads instead to the room
 * creation screen. Timer1 has the splash screen check the global switch on a period that follows
 * whether the switch is being watched. Store failures from user actions go to a message box, and
 * those from the timer go to the status line.
 */
#include "startup/Login.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "app/Program.h"
#include "engine/GlobalSwitch.h"
#include "engine/Room.h"
#include "platform/Locations.h"
#include "room/Chat.h"
#include "startup/EnterPW.h"
#include "startup/NewRoom.h"
#include "startup/Splash.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"
#include "ui/Controls.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"
#include "ui/Timer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace startup {

namespace {

// Asked by star when the room's engine reports that the room does not exist; only a Yes answer
// opens the creation screen.
const QString createQuestion =
    QStringLiteral("Parlo cannot find the room specified.   Would you like to create it?");
const QString createTitle = QStringLiteral("Create New Room");

// Gives each button its object name and a minimum height of 30 pixels, so all three buttons in the
// row are at least that tall.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumHeight(30);
    return b;
}

// Runs a user's action as one piece of work; a failed file operation is shown, never thrown on.
template <typename Action> void userAction(app::Program& program, Action action)
{
    // Once the program has ended, no further user action runs, so a close that arrives after the
    // end does nothing.
    if (program.hasEnded())
        return;
    // The scope holds the program's single-work guard while the action runs; it is the same guard
    // that closeEvent tests with busy() before coming here.
    ui::OneThread::Scope scope(program.oneThread());
    action();
}

} // namespace

Login::Login(app::Program& program) : program_(program)
{
    setObjectName(QStringLiteral("Login"));
    setWindowTitle(QStringLiteral("Parlo Login"));
    setStyleSheet(QStringLiteral("#Login { background: rgb(236,238,246); }"
                                 "#Shape1 { background: white; border: 1px solid rgb(0,0,192); border-radius: 6px; }"));

    auto* Image1 = ui::decoration(this, QStringLiteral("Image1"), ui::pictures::banner(380, 64, QStringLiteral("Parlo")),
                                  {});
    Image1->setFixedSize(380, 64);

    Cap = ui::label(this, QStringLiteral("Cap"), QStringLiteral("Login"));
    QFont capFont = Cap->font();
    capFont.setBold(true);
    capFont.setPointSizeF(capFont.pointSizeF() * 1.6);
    Cap->setFont(capFont);
    Image5 = new ui::ClickablePicture(ui::pictures::users(40), QStringLiteral("User Administration"), this);
    Image5->setObjectName(QStringLiteral("Image5"));
    Image5->setFixedSize(44, 44);
    // User administration and room administration stay disabled until Splash::readUser finds that
    // the user is an administrator.
    Image5->setEnabled(false);
    Label1 = new ui::ClickableLabel(QStringLiteral("Please login to a chatroom..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setEnabled(false);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Label2 = ui::label(Shape1, QStringLiteral("Label2"), QStringLiteral("Nickname:"));
    Nick = new QLineEdit(Shape1);
    Nick->setObjectName(QStringLiteral("Nick"));
    Label3 = ui::label(Shape1, QStringLiteral("Label3"), QStringLiteral("Chatroom:"));
    Chatroom = new QComboBox(Shape1);
    Chatroom->setObjectName(QStringLiteral("Chatroom"));
    Chatroom->setEditable(true);
    // A typed room name is never added to the list, so the list shows only the rooms read by
    // readrooms, and inline completion matches them without regard to case.
    Chatroom->setInsertPolicy(QComboBox::NoInsert);
    Chatroom->completer()->setCompletionMode(QCompleter::InlineCompletion);
    Chatroom->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    Label4 = ui::label(Shape1, QStringLiteral("Label4"), QStringLiteral("Server:"));
    Server = new QLineEdit(Shape1);
    Server->setObjectName(QStringLiteral("Server"));
    Label2->setBuddy(Nick);
    Label3->setBuddy(Chatroom);
    Label4->setBuddy(Server);

    auto* Image2 = ui::decoration(this, QStringLiteral("Image2"), ui::pictures::speechBalloon(40), {});
    Image2->setFixedSize(40, 40);
    auto* Image3 = ui::decoration(this, QStringLiteral("Image3"), ui::pictures::roomSide(6, 120), {});
    Image3->setFixedWidth(6);
    auto* Image4 = ui::decoration(this, QStringLiteral("Image4"), ui::pictures::bottomBand(380, 6), {});
    Image4->setFixedHeight(6);

    Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("&Select Agent"));
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("&Quit"));
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("&Login"));
    Command1->setIcon(QIcon(ui::pictures::loginArrow(32)));
    Command1->setIconSize({22, 22});
    QFont bold = Command1->font();
    bold.setBold(true);
    Command1->setFont(bold);

    dlg.title = QStringLiteral("Find Agent Character");
    dlg.filter = QStringLiteral("Microsoft Agent Characters (*.acs)|*.acs");
    dlg.defaultExtension = QStringLiteral(".acs");
    dlg.initialFolder = platform::charactersFolder();
    // The file dialog offers both the shared characters folder and the user's own folder;
    // Splash::Timer1_Timer also sets hideReadOnly on these settings.
    dlg.sidebarFolders = {dlg.initialFolder, platform::ownCharactersFolder()};

    // Layout: banner, heading row, the three boxes in a frame, the buttons.
    auto* heading = new QGridLayout;
    heading->addWidget(Cap, 0, 0);
    heading->addWidget(Label1, 1, 0);
    heading->addWidget(Image5, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    heading->setColumnStretch(0, 1);

    auto* fields = new QGridLayout(Shape1);
    fields->setContentsMargins(14, 12, 14, 12);
    fields->setVerticalSpacing(8);
    fields->addWidget(Label2, 0, 0);
    fields->addWidget(Nick, 0, 1);
    fields->addWidget(Label3, 1, 0);
    fields->addWidget(Chatroom, 1, 1);
    fields->addWidget(Label4, 2, 0);
    fields->addWidget(Server, 2, 1);
    fields->setColumnStretch(1, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(Image3);
    middle->addWidget(Shape1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Image2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 12);
    body->setSpacing(10);
    body->addLayout(heading);
    body->addLayout(middle);
    body->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(Image1);
    outer->addLayout(body);
    outer->addStretch(1);
    outer->addWidget(Image4);
    // The fixed width of 380 matches the banner and the bottom band, which are both drawn 380
    // pixels wide.
    setFixedSize(380, 330);

    ui::setTabOrder({Nick, Chatroom, Server, Command3, Command1, Command2, Label1, Image5});

    ui::connectProcedure(program_.oneThread(), Command1, &QPushButton::clicked, this, &Login::Command1_Click);
    ui::connectProcedure(program_.oneThread(), Command2, &QPushButton::clicked, this, &Login::Command2_Click);
    ui::connectProcedure(program_.oneThread(), Command3, &QPushButton::clicked, this, &Login::Command3_Click);
    ui::connectProcedure(program_.oneThread(), Label1, &ui::ClickableLabel::clicked, this, &Login::Label1_Click);
    ui::connectProcedure(program_.oneThread(), Image5, &ui::ClickablePicture::clicked, this, &Login::Image5_Click);
    // Return in a box logs in, as the bold button promises.
    connect(Nick, &QLineEdit::returnPressed, Command1, &QPushButton::click);
    connect(Server, &QLineEdit::returnPressed, Command1, &QPushButton::click);
    connect(Chatroom->lineEdit(), &QLineEdit::returnPressed, Command1, &QPushButton::click);

    engine::GlobalSwitch& globalSwitch = program_.services().globalSwitch();
    // The timer starts with the period for "not watching"; Splash::readUser enables it only for
    // users who are not administrators.
    Timer1 = program_.makeTimer(this, QStringLiteral("Timer1"), engine::GlobalSwitch::checkPeriodMs(false),
                                [this] { Timer1_Timer(); });
    Timer1->setRandomPhase(true);
    // Closing the system is acted on as soon as it is noticed, through the timer and so never while
    // other work runs.
    connect(&globalSwitch, &engine::GlobalSwitch::noticed, Timer1, &ui::Timer::tickSoon);
    // Each change in watching switches the period, for example to checkPeriodMs(true) while the
    // switch is being watched.
    connect(&globalSwitch, &engine::GlobalSwitch::watchingChanged, Timer1,
            [this](bool watching) { Timer1->setInterval(engine::GlobalSwitch::checkPeriodMs(watching)); });
}

void Login::report(const QString& message)
{
    program_.dialogs().message(message, ui::Buttons::Ok, ui::Icon::Critical);
}

void Login::showScreen()
{
    ui::present(this);
}

void Login::closeEvent(QCloseEvent* event)
{
    // The close itself is always refused. The quit path runs instead and ends the program, and a
    // close that arrives during other work is dropped.
    event->ignore();
    if (program_.oneThread().busy())
        return;
    userAction(program_, [this] { Command2_Click(); });
}

void Login::Form()
{
    store::Store& store = program_.store();
    // If ensureRoomList fails, readrooms is skipped and the error is reported, so the room choice
    // keeps whatever it already held.
    try {
        store::rooms::ensureRoomList(store, Server->text());
        readrooms();
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void Login::readrooms()
{
    // A list that has lost its terminator gives the rooms read up to its end.
    const store::rooms::ListContent list = store::rooms::readRoomList(program_.store(), Server->text());
    // The rooms are appended, then the index -1 and the empty edit text leave no room preselected.
    Chatroom->addItems(list.items);
    Chatroom->setCurrentIndex(-1);
    Chatroom->setEditText(QString());
}

void Login::Command1_Click()
{
    star();
}

void Login::Command2_Click()
{
    program_.end();
}

void Login::Command3_Click()
{
    // The dialog opens on the last chosen file; a cancelled dialog leaves dlgFileName as it was.
    dlg.fileName = dlgFileName;
    if (const std::optional<QString> file = program_.dialogs().openFile(dlg))
        dlgFileName = *file;
}

void Login::Label1_Click()
{
    // Room administration is shown and filled before this window is hidden, and its startup
    // options are filled last.
    admin::frmRoomAdmin& roomAdmin = program_.roomAdmin();
    roomAdmin.showScreen();
    roomAdmin.readRoomselect();
    hide();
    roomAdmin.fillStartupOptions();
}

void Login::Image5_Click()
{
    program_.userAdmin().showScreen();
}

void Login::Timer1_Timer()
{
    // The room already knows the share is lost and looks for it: one more look here would only
    // wait for the same silence.
    if (program_.chat().shareLost())
        return;
    try {
        // d() reads the global switch and may end the program when the switch is closed; getting
        // past it clears any earlier trouble from the check.
        program_.splash().d();
        program_.chat().showAccessCheckTrouble({});
        program_.shareLostReport().succeeded();
    } catch (const store::StoreError& error) {
        // The check runs by itself, so its trouble goes to the status line, not to a message box,
        // and the next tick looks again.
        if (error.shareUnreachable())
            program_.shareLostReport().failed(error.message());
        else
            program_.chat().showAccessCheckTrouble(error.message());
    }
}

bool Login::refusesNickname()
{
    // refused shows the problem that oneLineProblem finds in the nickname and returns true, which
    // makes every caller stop before writing anything.
    return program_.dialogs().refused(store::text::oneLineProblem(Nick->text(), QStringLiteral("nickname")));
}

void Login::star()
{
    if (refusesNickname())
        return;
    const QString room = Chatroom->currentText();
    try {
        // The transcript is handed to the chat screen before the password gate. Whether that
        // screen is shown is left to checkpw, showRoom, or the password prompt.
        engine::Room& entered = program_.chat().engineFor(room);
        if (entered.exists()) {
            program_.chat().showTranscript(entered.enter());
            checkpw(room);
        } else if (program_.dialogs().message(createQuestion, ui::Buttons::YesNo, ui::Icon::Question, createTitle) ==
                   ui::Answer::Yes) {
            // The creation screen gets the typed name in a read-only box, so the room it creates
            // is the one that was just looked up.
            program_.newRoom().offer(room);
        }
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void Login::checkpw(const QString& room)
{
    // Only a room with a stored password goes through the prompt; any other room opens at once.
    if (store::rooms::hasPassword(program_.store(), Server->text(), room))
        program_.enterPW().ask(room);
    else
        showRoom(room);
}

void Login::showRoom(const QString& room)
{
    // One room at a time: a prompt or a creation left open could otherwise take the user into a
    // second room without leaving this one.
    program_.enterPW().hide();
    program_.newRoom().hide();
    room::Chat& chat = program_.chat();
    // The title and the room are set before the screen is shown. Timer2's work then runs once
    // right away, instead of waiting a full period, before changes are watched.
    chat.setWindowTitle(room);
    chat.setRoom(room);
    chat.showScreen();
    chat.Timer1->setEnabled(true);
    chat.Timer2->setEnabled(true);
    chat.Timer2_Timer();
    chat.watchChanges();
    try {
        // The room is joined only when its member list file exists; a failure here is reported,
        // and the room screen stays open.
        if (program_.store().fileExists(store::paths::memberList(Server->text(), room)))
            addusr2lst(room);
    } catch (const store::StoreError& error) {
        report(error.message());
    }
    // Voice is turned off when agents are not allowed (Command3 was disabled by Splash::readUser)
    // or when no character file has been chosen. Nothing here turns it back on.
    if (!Command3->isEnabled())
        chat.EVoice->setEnabled(false);
    if (dlgFileName.isEmpty())
        chat.EVoice->setEnabled(false);
    // The agent is loaded only if voice survived both checks.
    if (chat.EVoice->isEnabled())
        chat.loadagent();
    hide();
    chat.Say->setFocus();
}

void Login::addusr2lst(const QString& room)
{
    // Joining goes through the room's engine, the same one star used to enter the room.
    program_.chat().engineFor(room).join();
}

} // namespace startup
