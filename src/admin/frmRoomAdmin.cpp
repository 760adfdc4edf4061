/*
 * Builds and runs the room administration window, whose two halves share one RoomAdministration. A
 * click in roomselect opens that room and enables the right-hand controls. The content, member and
 * password boxes are then filled from the returned Look, and Timer1 refreshes them every
 * refreshPeriod_ milliseconds while the room stays open. Save Data writes those boxes back. The
 * left half shows the startup options (room list, and closed access with its reason) read by
 * fillStartupOptions, and Save Startup Options writes them. Exit and the window's close button
 * both close the room, stop the timer, show the sign-in screen and hide this window.
 */
#include "admin/frmRoomAdmin.h"

#include "app/Program.h"
#include "startup/Login.h"
#include "store/StoreError.h"
#include "ui/AdminPictures.h"
#include "ui/Controls.h"
#include "ui/FileList.h"
#include "ui/Pictures.h"
#include "ui/Procedures.h"
#include "ui/TextBoxes.h"
#include "ui/Timer.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

namespace admin {

namespace {

// Upper bound for the period typed in Text1; any larger number resets the box to 3.
constexpr double longestPeriodSeconds = 60;

// A plain unshadowed rule line; its colour comes from the style sheet through the object name.
QFrame* line(QWidget* parent, const QString& name, const QRect& geometry, QFrame::Shape shape)
{
    auto* made = ui::placed(new QFrame(parent), name, geometry);
    made->setFrameShape(shape);
    made->setFrameShadow(QFrame::Plain);
    return made;
}

// The number a text begins with (blanks before it skipped), as a person reading "1.5 s" or "10x"
// takes it; a text that begins with no number counts as 0.
double leadingNumber(const QString& text)
{
    // Optional blanks, an optional sign, then digits with an optional point, or a point followed
    // by digits, then an optional exponent. For example "1.5 s" gives 1.5, " 10x" 10, ".5" 0.5,
    // "2e1" 20, "-4" -4 and "abc" 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

} // namespace

frmRoomAdmin::frmRoomAdmin(app::Program& program)
    : program_(program), services_(program.services()), administration_(services_.store())
{
    setObjectName(QStringLiteral("frmRoomAdmin"));
    setWindowTitle(QStringLiteral("Chatroom Administration"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(780, 612);
    setFont(ui::dialogFont(8.25, false));
    setStyleSheet(QStringLiteral(
        "#frmRoomAdmin { background: rgb(0,0,128); }"
        "QLabel { color: white; background: transparent; }"
        "QLabel:disabled { color: rgb(130,130,190); }"
        "QLabel#RoomAdmin { color: rgb(255,255,0); }"
        "QLabel#Label4 { color: rgb(255,255,192); }"
        "QLabel#Label4:disabled { color: rgb(150,150,150); }"
        "ui--FileList#roomselect, QLineEdit#Reason { background: rgb(255,255,192); color: black; }"
        "QLineEdit#Reason:disabled { background: rgb(200,200,170); color: rgb(90,90,90); }"
        "QLineEdit#Password { background: rgb(255,255,192); color: rgb(80,160,255); }"
        "QLineEdit#Password:disabled { background: rgb(200,200,170); }"
        "ui--MultiLineBox { background: rgb(128,0,0); color: rgb(255,255,192); }"
        "ui--MultiLineBox:disabled { background: rgb(96,40,40); color: rgb(200,180,150); }"
        "QLineEdit#Text1 { background: rgb(192,255,192); color: black; }"
        "QFrame#Line1, QFrame#Line2, QFrame#Line3 { color: rgb(255,128,0); }"
        "QFrame#Shape1 { background: rgb(0,0,160); border: 1px solid rgb(255,128,0); border-radius: 6px; }"));

    // The artwork framing the window, behind everything else.
    ui::decoration(this, QStringLiteral("Image1"), ui::pictures::roomAdminTop(780, 70), {0, 0, 780, 70});
    ui::decoration(this, QStringLiteral("Image2"), ui::pictures::roomSide(10, 530), {0, 70, 10, 530});
    ui::decoration(this, QStringLiteral("Image3"), ui::pictures::roomSide(10, 530), {770, 70, 10, 530});
    ui::decoration(this, QStringLiteral("Image4"), ui::pictures::bottomBand(780, 12), {0, 600, 780, 12});
    ui::decoration(this, QStringLiteral("Image5"), ui::pictures::gear(40), {726, 14, 40, 40});
    // The panel behind the right half is lowered beneath every sibling, so the labels and boxes
    // placed over it draw on top.
    auto* Shape1 = ui::placed(new QFrame(this), QStringLiteral("Shape1"), {320, 76, 446, 518});
    Shape1->lower();

    Label1 = ui::placed(new QLabel(QStringLiteral("Chatroom Admin"), this), QStringLiteral("Label1"), {20, 6, 300, 30});
    Label1->setFont(ui::dialogFont(15, true));
    RoomAdmin = ui::placed(new QLabel(QStringLiteral("Use this feature to change room passwords, view room activity and "
                                                     "user lists."),
                                      this),
                           QStringLiteral("RoomAdmin"), {20, 40, 560, 20});

    Label3 = ui::placed(new QLabel(QStringLiteral("Please select a chat room from the list below:"), this),
                        QStringLiteral("Label3"), {20, 80, 290, 18});
    roomselect = ui::placed(new ui::FileList(this), QStringLiteral("roomselect"), {20, 100, 290, 140});
    roomselect->setAccessibleName(QStringLiteral("Rooms"));
    Label3->setBuddy(roomselect);

    // The start-up options group, below the room list.
    Label8 = ui::placed(new QLabel(QStringLiteral("Startup Options"), this), QStringLiteral("Label8"), {20, 250, 290, 20});
    Label8->setFont(ui::dialogFont(10, true));
    Line2 = line(this, QStringLiteral("Line2"), {20, 272, 290, 2}, QFrame::HLine);
    Check1 = ui::placed(new ui::WrappingCheckBox(QStringLiteral("Completely disable all access to Parlo, with the "
                                                                "exception of Administrators."),
                                                 this),
                        QStringLiteral("Check1"), {20, 280, 290, 36});
    // Only the Active and Inactive caption colours are turned white; the Disabled colour stays as
    // the palette had it.
    QPalette onBackdrop = Check1->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        onBackdrop.setColor(group, QPalette::WindowText, Qt::white);
    Check1->setPalette(onBackdrop);
    Label4 = ui::placed(new QLabel(QStringLiteral("Reason for disabled access:"), this), QStringLiteral("Label4"),
                        {20, 320, 290, 18});
    // The reason stays disabled until Check1 is checked, either by hand or from a closed access
    // read by fillStartupOptions.
    Label4->setEnabled(false);
    Reason = ui::placed(new QLineEdit(this), QStringLiteral("Reason"), {20, 338, 290, 22});
    Reason->setEnabled(false);
    Label4->setBuddy(Reason);
    Line3 = line(this, QStringLiteral("Line3"), {20, 370, 290, 2}, QFrame::HLine);
    Label7 = ui::placed(new QLabel(QStringLiteral("Current room list (shown when Parlo is started:"), this),
                        QStringLiteral("Label7"), {20, 378, 290, 18});
    Roomlist = ui::placed(new ui::MultiLineBox(this), QStringLiteral("Roomlist"), {20, 396, 290, 158});
    Roomlist->setAccessibleName(QStringLiteral("Room list"));
    Label7->setBuddy(Roomlist);
    Command2 = ui::placed(new QPushButton(QStringLiteral("Save Startup &Options"), this), QStringLiteral("Command2"),
                          {20, 562, 290, 30});

    // The open room, on the right.
    Line1 = line(this, QStringLiteral("Line1"), {20, 66, 740, 2}, QFrame::HLine);
    Label5 = ui::placed(new QLabel(QStringLiteral("Current Room Content:"), this), QStringLiteral("Label5"),
                        {332, 84, 300, 18});
    RoomContent = ui::placed(new ui::MultiLineBox(this), QStringLiteral("RoomContent"), {332, 102, 422, 262});
    RoomContent->setAccessibleName(QStringLiteral("Room content"));
    Label5->setBuddy(RoomContent);
    Label6 = ui::placed(new QLabel(QStringLiteral("Current User List:"), this), QStringLiteral("Label6"),
                        {332, 374, 200, 18});
    UserList = ui::placed(new ui::MultiLineBox(this), QStringLiteral("UserList"), {332, 392, 214, 190});
    UserList->setAccessibleName(QStringLiteral("User list"));
    Label6->setBuddy(UserList);
    Label2 = ui::placed(new QLabel(QStringLiteral("Password:"), this), QStringLiteral("Label2"), {560, 374, 194, 18});
    Password = ui::placed(new ui::MaskedLineEdit(this, QLatin1Char('*')), QStringLiteral("Password"), {560, 392, 194, 24});
    Label2->setBuddy(Password);
    // The caption also holds the state: Command1_Click compares it with showCaption to choose
    // between showing and masking.
    Command1 = ui::placed(new QPushButton(showCaption, this), QStringLiteral("Command1"), {560, 422, 194, 28});
    // The textChanged connection is made after this text is set, so "3" does not run Text1_Change
    // here and refreshPeriod_ keeps its own initial value.
    Text1 = ui::placed(new QLineEdit(QStringLiteral("3"), this), QStringLiteral("Text1"), {560, 470, 44, 22});
    Text1->setAccessibleName(QStringLiteral("Refresh every (seconds)"));
    Text1->setToolTip(QStringLiteral("Refresh every so many seconds (0 stops it)"));
    ui::decoration(this, QStringLiteral("Clock"), ui::pictures::clock(22), {610, 470, 22, 22})->raise();
    SaveData = ui::placed(new QPushButton(QStringLiteral("&Save Data"), this), QStringLiteral("SaveData"),
                          {560, 510, 194, 34});
    SaveData->setIcon(QIcon(ui::pictures::diskette(32)));
    SaveData->setIconSize({20, 20});
    Command3 = ui::placed(new QPushButton(QStringLiteral("&Exit Room Admin"), this), QStringLiteral("Command3"),
                          {560, 550, 194, 34});
    // Text1 and Command3 are not among these controls, so the period and Exit stay usable with no
    // room open.
    setRoomControlsEnabled(false);

    ui::setTabOrder({roomselect, RoomContent, UserList, Password, Command1, Text1, SaveData, Command3,
                     Check1, Reason, Roomlist, Command2});

    ui::connectProcedure(services_.oneThread(), roomselect, &ui::FileList::entryClicked, this, &frmRoomAdmin::roomselect_Click);
    ui::connectProcedure(services_.oneThread(), Command1, &QPushButton::clicked, this, &frmRoomAdmin::Command1_Click);
    ui::connectProcedure(services_.oneThread(), SaveData, &QPushButton::clicked, this, &frmRoomAdmin::SaveData_Click);
    ui::connectProcedure(services_.oneThread(), Command3, &QPushButton::clicked, this, &frmRoomAdmin::Command3_Click);
    ui::pressOnEscape(this, Command3);
    ui::connectProcedure(services_.oneThread(), Command2, &QPushButton::clicked, this, &frmRoomAdmin::Command2_Click);
    // These touch no file, and run when set from a procedure too.
    connect(Check1, &QCheckBox::toggled, this, &frmRoomAdmin::Check1_Click);
    connect(Text1, &QLineEdit::textChanged, this, &frmRoomAdmin::Text1_Change);

    // applyRefreshPeriod later sets this timer's interval and turns it on or off; here it only
    // starts from refreshPeriod_.
    Timer1 = services_.makeTimer(this, QStringLiteral("Timer1"), refreshPeriod_, [this] { Timer1_Timer(); });
}

void frmRoomAdmin::showScreen()
{
    ui::present(this);
}

void frmRoomAdmin::report(const QString& message)
{
    program_.dialogs().message(message, ui::Buttons::Ok, ui::Icon::Critical);
}

void frmRoomAdmin::closeEvent(QCloseEvent* event)
{
    // Closing the window leaves it as Exit does, so the sign-in screen comes back.
    event->ignore();
    // The close request is ignored, because Command3_Click hides the window itself; while the one
    // thread is busy, the close is simply dropped.
    if (services_.oneThread().busy())
        return;
    ui::OneThread::Scope scope(services_.oneThread());
    Command3_Click();
}

void frmRoomAdmin::setRoomsFolder()
{
    // The room list is not read here; readRoomselect does that as a separate call.
    administration_.setRoomsFolder(program_.server());
}

void frmRoomAdmin::readRoomselect()
{
    // Cleared first, so a failed read leaves the list empty rather than showing stale rooms.
    roomselect->setNames({});
    try {
        roomselect->setNames(administration_.rooms());
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void frmRoomAdmin::setRoomControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{Label5, Label6, Label2, RoomContent, UserList, Password,
                                                            Command1, SaveData})
        control->setEnabled(enabled);
}

void frmRoomAdmin::applyRefreshPeriod()
{
    // A zero period keeps the old interval and only stops the timer: typing 0 after 2 leaves 2000
    // ms set but disabled.
    if (refreshPeriod_ > 0)
        Timer1->setInterval(refreshPeriod_);
    // The timer runs only while a room is open and the period is positive.
    Timer1->setEnabled(administration_.isOpen() && refreshPeriod_ > 0);
}

void frmRoomAdmin::roomselect_Click()
{
    const QString name = roomselect->selectedName();
    if (name.isEmpty())
        return;
    setRoomControlsEnabled(true);
    // No StoreError is caught here; trouble while opening reaches the user as look.failure in
    // fillBoxes.
    const engine::RoomAdministration::Look look = administration_.open(program_.server(), name);
    // The period is applied after open, so isOpen is already true and the timer can start.
    applyRefreshPeriod();
    fillBoxes(look);
}

void frmRoomAdmin::Timer1_Timer()
{
    // A tick arriving after Exit closed the room does nothing.
    if (!administration_.isOpen())
        return;
    fillBoxes(administration_.refresh());
}

void frmRoomAdmin::fillBoxes(const engine::RoomAdministration::Look& look)
{
    // Each part of a Look is optional; a part left out keeps that box as it was, such as a
    // password still being edited.
    if (look.transcript)
        RoomContent->setLines(*look.transcript);
    if (look.members)
        UserList->setLines(*look.members);
    if (look.password)
        Password->setText(*look.password);
    // Save Data follows canSave after every fill, whatever setRoomControlsEnabled turned on.
    SaveData->setEnabled(administration_.canSave());
    if (!look.failure.isEmpty())
        report(look.failure);
}

void frmRoomAdmin::Text1_Change()
{
    // "1.5" gives 1500 ms and "0.0004" rounds to 0 ms, which stops the refresh. "61" is over the
    // limit and turns into "3", that is 3000 ms.
    const double seconds = leadingNumber(Text1->text());
    if (seconds > longestPeriodSeconds) {
        Text1->setText(QStringLiteral("3"));  // which sets the period again
        return;
    }
    // Zero, or a negative number, stops the refresh until a positive number is entered.
    refreshPeriod_ = seconds > 0 ? static_cast<int>(std::lround(seconds * 1000)) : 0;
    applyRefreshPeriod();
}

void frmRoomAdmin::Command1_Click()
{
    // One button toggles between plain and masked text; its caption tells which state is current.
    if (Command1->text() == showCaption) {
        Password->setEchoMode(QLineEdit::Normal);
        Command1->setText(hideCaption);
    } else {
        Password->setEchoMode(QLineEdit::Password);
        Command1->setText(showCaption);
    }
}

void frmRoomAdmin::SaveData_Click()
{
    // Nothing is written when no room is open or the open room cannot be saved.
    if (!administration_.canSave())
        return;
    // The password must pass passwordProblem and the dialogs' refused check before anything is
    // written.
    if (program_.dialogs().refused(engine::RoomAdministration::passwordProblem(Password->text())))
        return;
    try {
        administration_.save(RoomContent->lines(), UserList->lines(), Password->text());
    } catch (const store::StoreError& error) {
        report(error.message());
    }
}

void frmRoomAdmin::Command3_Click()
{
    // Controls go off and the room is closed before the sign-in screen is shown, so no timer tick
    // fills boxes afterwards.
    setRoomControlsEnabled(false);
    administration_.close();
    Timer1->setEnabled(false);
    program_.login().showScreen();
    hide();
}

void frmRoomAdmin::fillStartupOptions()
{
    // Each part comes back optional with its own failures, so what could be read is filled before
    // each failure is shown in turn.
    const engine::RoomAdministration::StartupOptions options = administration_.startupOptions(program_.server());
    if (options.roomList)
        Roomlist->setLines(*options.roomList);
    if (options.access) {
        // setChecked runs Check1_Click only when the state changes, so when Check1 was already
        // checked the reason controls are enabled here explicitly.
        Check1->setChecked(options.access->closed);
        if (options.access->closed) {
            Reason->setText(options.access->reason);
            Reason->setEnabled(true);
            Label4->setEnabled(true);
        }
    }
    for (const QString& failure : options.failures)
        report(failure);
}

void frmRoomAdmin::Check1_Click()
{
    const bool closed = Check1->isChecked();
    Reason->setEnabled(closed);
    Label4->setEnabled(closed);
    // Unchecking discards the reason, so reopening access does not keep an old reason.
    if (!closed)
        Reason->clear();
}

void frmRoomAdmin::Command2_Click()
{
    const bool closed = Check1->isChecked();
    // The reason is checked only when access is being closed.
    if (closed && program_.dialogs().refused(engine::RoomAdministration::reasonProblem(Reason->text())))
        return;
    // This is decided from the inputs before saving, so the reason box is cleared whether or not
    // the save then fails.
    const bool open = engine::RoomAdministration::leavesAccessOpen(closed, Reason->text());
    QString failure;
    try {
        administration_.saveStartupOptions(program_.server(), closed, Reason->text(), Roomlist->lines());
    } catch (const store::StoreError& error) {
        failure = error.message();
    }
    if (open)
        Reason->clear();
    if (!failure.isEmpty())
        report(failure);
}

} // namespace admin
