/*
 * Builds and runs the chat room window: its controls placed at fixed pixels, two polling timers,
 * and the buttons that post, clear, leave, quit and change the character. An engine::Room does the
 * store work. Before each use the window reseats it through engineFor, and it answers the engine's
 * signals by redrawing the transcript, refilling the member list and updating a single status
 * line. Clicks run as procedures under the program's one-thread guard. The window's size and
 * maximised state are saved on hide and restored when the window is built.
 */
#include "room/Chat.h"

#include "agent/Agent.h"
#include "app/Program.h"
#include "engine/Room.h"
#include "platform/Locations.h"
#include "room/Notices.h"
#include "startup/Login.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/Text.h"
#include "ui/Anchors.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"
#include "ui/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace room {

namespace {

// The name the agent character is loaded, looked up and unloaded under; Load, Characters and
// Unload all take it.
const QString characterId = QStringLiteral("Merlin");
// The member text that marks the user as outside a room. Leave_Click sets it, and closeEvent tests
// it to choose between leaving and merely hiding.
const QString loggedOut = QStringLiteral("LOGIN");
const QString roomFileLost =
    QStringLiteral("Parlo cannot load the chat room file.   You are now being returned to the login screen.");
const QString keepsTrying = QStringLiteral("   Parlo keeps trying.");
const QString shareBack = QStringLiteral("The share answers again.");
// How long the word that the share is back stays.
constexpr int shareBackShownMs = 10000;
// The window as drawn, and its smallest size.
constexpr QSize drawnSize(610, 451);
// The window's entry in the user's window settings.
const QString windowName = QStringLiteral("Room");
// Of the width the window gains, the member list takes this share and the transcript the rest.
constexpr qreal membersShare = 0.25;
// The two shares add up to one, so the transcript and the member list together take all the width
// the window gains.
constexpr qreal transcriptShare = 1 - membersShare;
// Families tried in turn for the transcript. The size comes from the desktop font in
// applyDesktopFont.
const QStringList transcriptFamilies{QStringLiteral("Comic Sans MS"), QStringLiteral("DejaVu Sans")};

const QString withoutCharacter =
    QStringLiteral("The room goes on without the character; \"Select another Agent Character\" tries another file.");

} // namespace

// Each control is placed at its drawn pixel position. Only then does keepInPlace record those
// positions, since it reads every control's geometry. After that the kept window size is restored,
// and the buttons, timers and engine signals are wired.
Chat::Chat(app::Program& program)
    : program_(program),
      engine_(new engine::Room(program.store(), this)),
      characterReport_(program.dialogs(), ui::Icon::Information),
      anchors_(new ui::Anchors(drawnSize)),
      windowSettings_(new store::WindowSettings(platform::windowSettingsPath(program.services().settingsPath())))
{
    setObjectName(QStringLiteral("Chat"));
    setWindowTitle(QStringLiteral("Parlo - Please connect to a Room"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(drawnSize);
    resize(drawnSize);
    // The captions and buttons are drawn to the pixel for this small dialog font; the boxes that
    // scroll follow the desktop's font (applyDesktopFont).
    setFont(ui::dialogFont(7.5, false));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    // Decoration, behind everything else.
    banner_ = ui::decoration(this, QStringLiteral("Image1"), ui::pictures::roomTop(610, 84), {0, 0, 610, 84});
    leftSide_ = ui::decoration(this, QStringLiteral("Image2"), ui::pictures::roomSide(24, 300), {0, 84, 24, 340});
    rightSide_ = ui::decoration(this, QStringLiteral("Image3"), ui::pictures::roomSide(24, 300), {594, 84, 16, 340});
    ui::decoration(this, QStringLiteral("Image4"), ui::pictures::bottomBand(610, 10), {0, 444, 610, 7});
    auto* Shape1 = ui::placed(new QFrame(this), QStringLiteral("Shape1"), {32, 82, 561, 286});
    Shape1->setStyleSheet(QStringLiteral("background: rgb(0,0,192); border-radius: 4px;"));
    // Lowered so the transcript and the member list, which sit inside it, are drawn on top.
    Shape1->lower();

    Label2 = ui::placed(new QLabel(QStringLiteral("Parlo"), this), QStringLiteral("Label2"), {8, 0, 209, 49});
    Label2->setFont(ui::font({QStringLiteral("Trebuchet MS"), QStringLiteral("DejaVu Sans")}, 27.75, true));
    Label2->setStyleSheet(QStringLiteral("color: rgb(255,128,0); background: transparent;"));
    RoomName = ui::placed(new QLabel(QStringLiteral("Label1"), this), QStringLiteral("RoomName"), {444, 27, 85, 52});
    RoomName->setFont(ui::dialogFont(8.25, true));
    RoomName->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    RoomName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The view decodes raw lines through the store's codec, so the bytes stay as read until they
    // are shown.
    Said = ui::placed(new ui::TranscriptView([this](const QByteArray& line) { return decode(line); }, this),
                      QStringLiteral("Said"), {40, 88, 417, 273});
    Said->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Said->setStyleSheet(QStringLiteral("QPlainTextEdit { color: rgb(128,128,255); background: rgb(255,255,192); }"));
    Said->setAccessibleName(QStringLiteral("Room transcript"));
    // Placeholder text until a transcript arrives. setSaid also makes the engine forget any
    // transcript it kept.
    setSaid(QStringLiteral("Text1"));

    UsrList = ui::placed(new QListWidget(this), QStringLiteral("UsrList"), {464, 92, 121, 264});
    UsrList->setSortingEnabled(true);
    UsrList->setStyleSheet(QStringLiteral("QListWidget { color: rgb(255,255,192); background: rgb(0,0,192); }"));
    UsrList->setAccessibleName(QStringLiteral("Members"));

    // A hidden box holding the raw member text, while UsrList shows the members one per row.
    users = new QPlainTextEdit(this);
    users->setObjectName(QStringLiteral("users"));
    users->hide();
    // The window starts logged out, so closing it before any room is entered only hides it.
    setUsers(QStringLiteral("LOGIN\r\n"));

    Label1 = ui::placed(new QLabel(QStringLiteral("What do you want to say?"), this), QStringLiteral("Label1"),
                        {40, 368, 153, 17});
    Label1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Status = ui::placed(new QLabel(this), QStringLiteral("Status"), {196, 368, 261, 17});
    Status->setStyleSheet(QStringLiteral("color: rgb(128,0,0); background: transparent;"));
    Status->setTextFormat(Qt::PlainText);
    Status->setAccessibleName(QStringLiteral("Room status"));
    Status->hide();
    Say = ui::placed(new QLineEdit(this), QStringLiteral("Say"), {40, 384, 353, 21});
    Say->setStyleSheet(QStringLiteral("QLineEdit { color: rgb(255,128,0); background: rgb(0,0,128); }"));
    Label1->setBuddy(Say);

    CommandButton1 = ui::placed(new QPushButton(QStringLiteral("&Say It"), this), QStringLiteral("CommandButton1"),
                                {400, 376, 73, 40});
    CommandButton1->setIcon(QIcon(ui::pictures::speechBalloon(32)));
    Leave = ui::placed(new QPushButton(QStringLiteral("&Leave Room"), this), QStringLiteral("Leave"), {480, 376, 105, 41});
    Leave->setIcon(QIcon(ui::pictures::door(32)));
    CommandButton2 = ui::placed(new QPushButton(QStringLiteral("&Quit"), this), QStringLiteral("CommandButton2"),
                                {304, 416, 89, 25});
    AgentSelect = ui::placed(new QPushButton(QStringLiteral("Select another Agent &Character"), this),
                             QStringLiteral("AgentSelect"), {88, 416, 209, 25});
    EVoice = ui::placed(new QCheckBox(QStringLiteral("Enable &Voice"), this), QStringLiteral("EVoice"), {400, 420, 120, 22});
    // Its box must show, and its caption stay legible on the grey when voice is unavailable.
    QPalette voicePalette = EVoice->palette();
    voicePalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(88, 88, 88));
    EVoice->setPalette(voicePalette);
    Clear = ui::placed(new QPushButton(QStringLiteral("&Clear Room"), this), QStringLiteral("Clear"), {472, 296, 108, 58});
    Clear->setIcon(QIcon(ui::pictures::broom(32)));
    Clear->setIconSize({24, 24});
    // Shown only by showAdministratorControls, which also shortens the member list to make room
    // for it.
    Clear->hide();
    for (QPushButton* b : {CommandButton1, Leave})
        b->setIconSize({20, 20});
    // keepInPlace records the drawn layout before restoreWindowState may resize the window, so the
    // anchors start from the drawn positions rather than from resized ones.
    applyDesktopFont();
    keepInPlace();
    restoreWindowState();

    ui::setTabOrder({Say, CommandButton1, Leave, CommandButton2, AgentSelect, EVoice, UsrList, Said, Clear});

    // Each click runs as a procedure under the program's one-thread guard, the same guard
    // closeEvent takes by hand.
    ui::connectProcedure(program_.oneThread(), CommandButton1, &QPushButton::clicked, this, &Chat::CommandButton1_Click);
    ui::connectProcedure(program_.oneThread(), Leave, &QPushButton::clicked, this, &Chat::Leave_Click);
    ui::connectProcedure(program_.oneThread(), CommandButton2, &QPushButton::clicked, this, &Chat::CommandButton2_Click);
    ui::connectProcedure(program_.oneThread(), AgentSelect, &QPushButton::clicked, this, &Chat::AgentSelect_Click);
    ui::connectProcedure(program_.oneThread(), Clear, &QPushButton::clicked, this, &Chat::Clear_Click);
    // Return in the box clicks Say It, so typed text goes through the same guarded procedure.
    connect(Say, &QLineEdit::returnPressed, CommandButton1, &QPushButton::click);

    // The polls start at the periods used without change notification. watchingChanged below
    // switches both periods whenever watching starts or stops.
    const engine::Room::PollPeriods periods = engine::Room::pollPeriods(false);
    Timer1 = program_.makeTimer(this, QStringLiteral("Timer1"), periods.transcriptMs, [this] { Timer1_Timer(); });
    Timer2 = program_.makeTimer(this, QStringLiteral("Timer2"), periods.membersMs, [this] { Timer2_Timer(); });

    Timer1->setRandomPhase(true);
    Timer2->setRandomPhase(true);
    // A change noticed is looked at at once, through the timers and so never while other work runs:
    // noticed meanwhile, as soon as that work is done.
    connect(engine_, &engine::Room::transcriptNoticed, Timer1, &ui::Timer::tickSoon);
    connect(engine_, &engine::Room::membersNoticed, Timer2, &ui::Timer::tickSoon);
    connect(engine_, &engine::Room::watchingChanged, this, [this](bool watching) {
        const engine::Room::PollPeriods periods = engine::Room::pollPeriods(watching);
        Timer1->setInterval(periods.transcriptMs);
        Timer2->setInterval(periods.membersMs);
    });
    connect(engine_, &engine::Room::transcriptChanged, this, &Chat::readchat);
    connect(engine_, &engine::Room::membersChanged, this, &Chat::checkifsame);
    connect(engine_, &engine::Room::roomGone, this, &Chat::transcriptMissing);
    // A poll's trouble goes to the status line, never to a message box: a box would hold up the
    // room until someone answers it, and the polls go on by themselves.
    connect(engine_, &engine::Room::failed, this, [this](const QString& message, bool shareLost) {
        // Share loss goes to the program-wide report, whose lost and back signals drive
        // shareTrouble_ below. Only the room's own poll trouble is kept here.
        if (shareLost) {
            program_.shareLostReport().failed(message);
            return;
        }
        pollTrouble_ = message;
        showStatus();
    });
    connect(engine_, &engine::Room::recovered, this, [this] {
        pollTrouble_.clear();
        showStatus();
    });
    connect(engine_, &engine::Room::shareBack, this, [this] { program_.shareLostReport().succeeded(); });
    connect(&program_.shareLostReport(), &ui::ShareStatus::lost, this, [this](const QString& message) {
        shareTrouble_ = message;
        statusNote_.clear();
        showStatus();
    });
    connect(&program_.shareLostReport(), &ui::ShareStatus::back, this, [this] {
        shareTrouble_.clear();
        statusNote_ = shareBack;
        showStatus();
        // The note is cleared only if it is still the share-back note. A new loss in the meantime
        // has already cleared it and set its own trouble, which stays.
        QTimer::singleShot(shareBackShownMs, this, [this] {
            if (statusNote_ != shareBack)
                return;
            statusNote_.clear();
            showStatus();
        });
    });
    program_.notices().watch(this);
}

Chat::~Chat() = default;

engine::Room& Chat::engineFor(const QString& roomName)
{
    // Every call reseats the engine with the current server, nickname and login name, so whatever
    // sign-in changed is used by the next poll, post or leave.
    engine_->setSeat({program_.server(), roomName, program_.nickname(), program_.loginName()});
    return *engine_;
}

void Chat::watchChanges()
{
    if (!program_.changeNotification())
        return;
    const QString server = program_.server();
    // Returns at once when change notification is off, and the timers keep polling at their
    // unwatched periods.
    seated().watchChanges(program_.store().reach(server));
}

bool Chat::shareLost() const
{
    return engine_->shareLost();
}

engine::Room& Chat::seated()
{
    return engineFor(room());
}

QString Chat::said() const
{
    // Once a transcript is kept, the text is decoded from it. Before that, the notice text last
    // given to setSaid is returned.
    return engine_->hasTranscript() ? decode(engine_->transcript()) : said_;
}

void Chat::setSaid(const QString& text)
{
    said_ = text;
    engine_->forgetTranscript();
    Said->showNotice(text);
}

void Chat::showTranscript(const QByteArray& transcript)
{
    Said->showWhole(transcript);
    engine_->keepTranscript(transcript);
}

QString Chat::decode(const QByteArray& bytes) const
{
    return program_.store().codec().decode(bytes);
}

void Chat::setUsers(const QString& text)
{
    users_ = text;
    users->setPlainText(text);
}

void Chat::keepInPlace()
{
    using Growth = ui::Anchors::Growth;
    // The frame and banner stretch; the transcript and the member list take the room the window
    // gains; what is below them stays at the bottom, under the box it belongs to.
    const std::initializer_list<std::pair<QWidget*, Growth>> kept = {
        {banner_, {0, 1, 0, 0}},
        {leftSide_, {0, 0, 0, 1}},
        {rightSide_, {1, 0, 0, 1}},
        {findChild<QLabel*>(QStringLiteral("Image4")), {0, 1, 1, 0}},
        {findChild<QFrame*>(QStringLiteral("Shape1")), {0, 1, 0, 1}},
        {RoomName, {transcriptShare, 0, 0, 0}},
        {Said, {0, transcriptShare, 0, 1}},
        {UsrList, {transcriptShare, membersShare, 0, 1}},
        {Label1, {0, 0, 1, 0}},
        {Status, {0, transcriptShare, 1, 0}},
        {Say, {0, transcriptShare, 1, 0}},
        {CommandButton1, {transcriptShare, 0, 1, 0}},
        {EVoice, {transcriptShare, 0, 1, 0}},
        {Leave, {1, 0, 1, 0}},
        {Clear, {1, 0, 1, 0}},
        {CommandButton2, {0, 0, 1, 0}},
        {AgentSelect, {0, 0, 1, 0}},
    };
    // Each control's current geometry is recorded as its drawn place, so this has to run before
    // any resize.
    for (const auto& [control, growth] : kept)
        anchors_->keep(control, control->geometry(), growth);
}

void Chat::drawPictures()
{
    // Drawn anew at the size shown, so that the balloons and the dots are never stretched out of shape.
    banner_->setPixmap(ui::pictures::roomTop(banner_->width(), banner_->height(), drawnSize.width()));
    // The sides are drawn 300 high into a box of 340, and keep that proportion as they grow.
    const QPixmap side = ui::pictures::roomSide(24, qRound(leftSide_->height() * 300.0 / 340));
    leftSide_->setPixmap(side);
    rightSide_->setPixmap(side);
}

void Chat::applyDesktopFont()
{
    QFont transcript = QApplication::font();
    transcript.setFamilies(transcriptFamilies);
    Said->setFont(transcript);
    // The member list and the typed line take the desktop font as it is. Captions keep the dialog
    // font set in the constructor.
    for (QWidget* control : std::initializer_list<QWidget*>{UsrList, Say})
        control->setFont(QApplication::font());
}

void Chat::restoreWindowState()
{
    const std::optional<store::WindowState> kept = windowSettings_->state(windowName);
    if (!kept)
        return;
    // Never smaller than drawn, and never larger than the screen: the file may be from another one.
    QSize largest = kept->size;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        largest = screen->availableSize().expandedTo(drawnSize);
    // For example, a kept 2000x300 on a screen with 1920x1040 available becomes 1920x451: first
    // raised to the drawn height, then capped at the screen width.
    resize(kept->size.expandedTo(drawnSize).boundedTo(largest));
    maximizeWhenShown_ = kept->maximized;
}

void Chat::keepWindowState()
{
    // normalSize_ is saved rather than size(), so a maximised window records the size it returns
    // to when restored.
    windowSettings_->setState(windowName, {normalSize_, isMaximized()});
}

void Chat::showAdministratorControls()
{
    // Re-anchored 199 high instead of 264, so the list ends at y 291, above the Clear button at y
    // 296.
    anchors_->keep(UsrList, QRect(464, 92, 121, 199), {transcriptShare, membersShare, 0, 1});
    Clear->show();
}

void Chat::showScreen()
{
    ui::present(this);
    // Shown at its kept size first, so that it goes back to that size when the user restores it.
    if (maximizeWhenShown_) {
        maximizeWhenShown_ = false;
        showMaximized();
    }
}

void Chat::setRoom(const QString& name)
{
    room_ = name;
    ui::showFitted(RoomName, name);
}

QString Chat::room() const
{
    return room_;
}

void Chat::report(const QString& message)
{
    program_.dialogs().message(message, ui::Buttons::Ok, ui::Icon::Critical);
}

void Chat::showStatus()
{
    // Only one message shows at a time. Share trouble comes first, then poll trouble, then
    // access-check trouble, and the note only when there is none; each trouble gets the
    // keeps-trying words appended.
    QString text = statusNote_;
    if (!shareTrouble_.isEmpty())
        text = shareTrouble_ + keepsTrying;
    else if (!pollTrouble_.isEmpty())
        text = pollTrouble_ + keepsTrying;
    else if (!accessCheckTrouble_.isEmpty())
        text = accessCheckTrouble_ + keepsTrying;
    // The text is elided to the label's current width, which is why resizeEvent calls this again.
    Status->setText(Status->fontMetrics().elidedText(text, Qt::ElideRight, Status->width()));
    // Whole, where the line is too short for it.
    Status->setToolTip(ui::plainToolTip(text));
    Status->setAccessibleDescription(text);
    Status->setVisible(!text.isEmpty());
}

void Chat::showAccessCheckTrouble(const QString& message)
{
    // An unchanged message leaves the line as it is.
    if (message == accessCheckTrouble_)
        return;
    accessCheckTrouble_ = message;
    showStatus();
}

QString Chat::status() const
{
    // Returns the whole text rather than the elided one, and an empty string while the line is
    // hidden.
    return Status->isHidden() ? QString() : Status->accessibleDescription();
}

void Chat::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    anchors_->layOut(size());
    drawPictures();
    // Only a normal window's size is remembered, so keepWindowState saves the size a restore goes
    // back to.
    if (!isMaximized() && !isFullScreen())
        normalSize_ = size();
    showStatus();
}

void Chat::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides coming from the window system, such as minimising, are not saved. Only the program's
    // own hides are, such as on leaving or closing.
    if (!event->spontaneous())
        keepWindowState();
}

bool Chat::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange)
        applyDesktopFont();
    return QWidget::event(event);
}

void Chat::closeEvent(QCloseEvent* event)
{
    // Closing the window leaves the room, as Leave does; nothing is lost.
    event->ignore();
    // A close while a procedure or a tick runs is dropped, not queued.
    if (program_.oneThread().busy())
        return;
    ui::OneThread::Scope scope(program_.oneThread());
    if (users_ != loggedOut)
        Leave_Click();
    else
        hide();
}

void Chat::Timer1_Timer()
{
    seated().pollTranscript();
}

void Chat::readchat(const QByteArray& transcript, const store::text::TranscriptChange& change)
{
    // A new head inserts only the lines added at the head, and the notices are told about other
    // members' lines among them. Any other change redraws the whole transcript.
    if (change.kind == store::text::TranscriptChange::Kind::NewHead) {
        Said->insertHead(transcript, change.headSize);
        program_.notices().arrived(room(), engine_->othersLines(change.head(transcript)), UsrList->count());
    } else
        Said->showWhole(transcript);
    // After either kind of change, the agent speaks the transcript's first line.
    checkagent(transcript);
}

void Chat::transcriptMissing()
{
    program_.dialogs().message(roomFileLost, ui::Buttons::Ok, ui::Icon::None);
    // Both timers and watching stop before the login screen returns, so no poll keeps reading the
    // lost room.
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    engine_->stopWatching();
    hide();
    program_.login().showScreen();
}

void Chat::Timer2_Timer()
{
    seated().pollMembers();
}

void Chat::checkifsame(const QStringList& entries, const QString& text)
{
    // The list is rebuilt from scratch on every change. Sorting is on, so each entry takes its
    // place as it is added.
    UsrList->clear();
    setUsers(text);
    readusrs(entries);
}

void Chat::readusrs(const QStringList& entries)
{
    for (const QString& entry : entries)
        UsrList->addItem(new ui::CaselessItem(store::text::isolated(entry)));
}

void Chat::CommandButton1_Click()
{
    // post throws StoreError on failure. The box is cleared only after a post that returned
    // normally.
    try {
        seated().post(Say->text());
    } catch (const store::StoreError& error) {
        // The typed text stays in the box, so nothing the user wrote is lost.
        report(error.message());
        Say->setFocus();
        return;
    }
    Say->clear();
    Say->setFocus();
}

void Chat::Clear_Click()
{
    try {
        seated().clear();
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void Chat::CommandButton2_Click()
{
    // Quit leaves the room first and only then ends the program.
    Leave_Click();
    program_.end();
}

void Chat::Leave_Click()
{
    // A lost share is the program's, and stays told; the room's own trouble leaves with it.
    pollTrouble_.clear();
    showStatus();
    // The member text becomes LOGIN, so a later close of the window only hides it.
    setUsers(loggedOut);
    engine_->forgetMembers();
    engine_->stopWatching();
    // Unload is asked only while the voice box is enabled. The box is enabled again at the end,
    // ready for the next room.
    if (EVoice->isEnabled())
        program_.agent().Unload(characterId);
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    setSaid(QStringLiteral("Please wait while you are logged out..."));
    QString problem;
    // An empty scratch path leaves its reason in problem, which is reported together with the
    // leave's own failures.
    const QString scratch = program_.scratchFolder(&problem);
    // The room name is copied now, since the callback may run after another room has been seated.
    const QString left = room();
    // Where the store has a thread of its own the steps finish behind the sign-in screen, which
    // shows at once; what failed is told when they are done.
    seated().leave(scratch, [this, scratch, problem, left](QStringList failures) {
        // Without a scratch folder, a message that the entry stays in the room's member list is
        // added to whatever else failed.
        if (scratch.isEmpty())
            failures.append(QStringLiteral("Your entry stays in the member list of \"%1\": %2").arg(left, problem));
        for (const QString& failure : failures)
            report(failure);
    });
    hide();
    program_.login().showScreen();
    EVoice->setEnabled(true);
}

void Chat::loadagent()
{
    agent::Agent& agent = program_.agent();
    agent.setConnected(true);
    QString error;
    // Load fills error when it fails. An empty error still gets a general message below.
    const bool loaded = agent.Load(characterId, program_.login().dlgFileName, &error);
    character_ = loaded ? agent.Characters(characterId) : nullptr;
    if (!character_) {
        // Nothing to speak through: voice stays off until a character loads.
        EVoice->setEnabled(false);
        if (error.isEmpty())
            error = QStringLiteral("The character could not be loaded.");
        // Reported through characterReport_. AgentSelect_Click calls succeeded before loading, so
        // a new attempt's failure is told again.
        characterReport_.failed(error + QStringLiteral("   ") + withoutCharacter);
        return;
    }
    characterReport_.succeeded();
    character_->StandBeside(this);
    character_->Show();
    character_->Speak(QStringLiteral("Welcome to Parlo"));
    character_->MoveTo(320, 96);
}

void Chat::AgentSelect_Click()
{
    startup::Login& login = program_.login();
    // The previous character is unloaded only when a file had been chosen before. character_ is
    // cleared so checkagent stops speaking through it.
    if (!login.dlgFileName.isEmpty()) {
        program_.agent().Unload(characterId);
        character_ = nullptr;
    }
    login.Command3_Click();
    // An empty file name after the dialog means no character: voice is switched off and unchecked.
    if (login.dlgFileName.isEmpty()) {
        EVoice->setEnabled(false);
        EVoice->setChecked(false);
        return;
    }
    // Enabled before loading, so that a character that cannot load leaves voice off; the user asked
    // anew, so a failure is told again.
    EVoice->setEnabled(true);
    characterReport_.succeeded();
    loadagent();
}

void Chat::checkagent(const QByteArray& transcript)
{
    // Speaks only when voice is checked and a character is loaded; otherwise new lines pass
    // silently.
    if (!EVoice->isChecked() || !character_)
        return;
    // Only the first line is decoded, through decodeLine rather than the decode used for the whole
    // transcript.
    character_->Speak(program_.store().codec().decodeLine(store::text::firstLine(transcript)));
}

} // namespace room
