/*
 * Runs the startup splash screen: it draws its picture with a darkened band, shows the version,
 * and then lets its one-second timer fire once. If local settings exist, it reads the stored
 * server path, checks for the chat folder, makes sure the user record exists, applies the user's
 * startup rights and hands over to the login screen. With no settings, or with a path that fails,
 * it shows the path entry and waits. Timer1_Timer is the re-entry point for every retry, and d()
 * is also called by the login screen's timer to check the global switch.
 */
#include "startup/Splash.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "app/Program.h"
#include "engine/GlobalSwitch.h"
#include "room/Chat.h"
#include "startup/Login.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"
#include "ui/Timer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace startup {

namespace {

constexpr int versionMajor = 3;
constexpr int versionMinor = 0;

const QString disabledText = QStringLiteral("Parlo has been disabled by your Administrator");
const QString disabledTitle = QStringLiteral("Parlo Access Privilages");

} // namespace

Splash::Splash(app::Program& program)
    : program_(program), picture_(ui::pictures::splash())
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("Parlo"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    // The window is fixed to the picture's size, and every control is placed at absolute positions
    // on it.
    setFixedSize(picture_.size());

    // The picture's lower band holds the status line, the maker line and the path entry.
    const QString onPicture = QStringLiteral("color: rgb(255,255,192); background: transparent;");
    Label1 = ui::placed(new QLabel(this), QStringLiteral("Label1"), {24, 236, 380, 20});
    Label1->setStyleSheet(onPicture + QStringLiteral("font-weight: bold;"));
    Label2 = ui::placed(new QLabel(QStringLiteral("Parlo Workgroup Software"), this), QStringLiteral("Label2"),
                        {24, 284, 380, 18});
    Label2->setStyleSheet(onPicture + QStringLiteral("font-size: 11px;"));

    // Label3 takes the same place as Label2, and setPathProblem shows one or the other. Plain text
    // format keeps a path shown exactly as stored.
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(24, 284, 380, 18);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setStyleSheet(onPicture + QStringLiteral("font-size: 11px; font-weight: bold;"));
    Label3->hide();

    TextBox1 = new QLineEdit(this);
    TextBox1->setObjectName(QStringLiteral("TextBox1"));
    TextBox1->setGeometry(24, 258, 210, 24);
    TextBox1->setAccessibleName(QStringLiteral("Server path"));
    TextBox1->setPlaceholderText(QStringLiteral("machine\\share or /folder"));
    Command1 = new QPushButton(QStringLiteral("&Next ->"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(242, 257, 78, 26);
    Command1->setDefault(true);
    Command3 = new QPushButton(QStringLiteral("&Quit"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(326, 257, 78, 26);
    // The path entry stays hidden until askForPath asks for it.
    TextBox1->hide();
    Command1->hide();
    Command3->hide();
    setTabOrder(TextBox1, Command1);
    setTabOrder(Command1, Command3);

    // These buttons take the guard in their lambdas rather than through ui::connectProcedure.
    connect(Command1, &QPushButton::clicked, this, [this] {
        ui::OneThread::Scope scope(program_.oneThread());
        Command1_Click();
    });
    connect(Command3, &QPushButton::clicked, this, [this] {
        ui::OneThread::Scope scope(program_.oneThread());
        Command3_Click();
    });
    connect(TextBox1, &QLineEdit::returnPressed, Command1, &QPushButton::click);

    // The timer disables itself on its first tick, so it fires only once; later retries call
    // Timer1_Timer directly.
    Timer1 = program_.makeTimer(this, QStringLiteral("Timer1"), 1000, [this] { Timer1_Timer(); });
    Timer1->setEnabled(true);
    Form_Load();
    // Centres the window on the available area of its screen.
    if (screen())
        move(screen()->availableGeometry().center() - rect().center());
}

void Splash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    // A darker band keeps the status texts readable on the picture.
    painter.fillRect(QRect(0, 228, width(), height() - 228), QColor(0, 0, 60, 150));
}

void Splash::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (program_.oneThread().busy())
        return;
    ui::OneThread::Scope scope(program_.oneThread());
    Command3_Click();
}

void Splash::Form_Load()
{
    Label1->setText(QStringLiteral("Version %1.%2").arg(versionMajor).arg(versionMinor));
}

void Splash::Timer1_Timer()
{
    // The "LOGIN" users text marks the chat as having entered no room yet, and c() relies on this
    // mark.
    program_.login().dlg.hideReadOnly = true;
    program_.chat().setUsers(QStringLiteral("LOGIN"));
    Timer1->setEnabled(false);
    Label1->setText(QStringLiteral("Setting up FSO and checking INI"));
    bool haveSettings = false;
    try {
        // If the existence check fails, the error is reported and startup goes on as if there were
        // no settings, which leads to the path entry.
        haveSettings = program_.localSettings().exists();
    } catch (const store::StoreError& error) {
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
    }
    if (haveSettings)
        readINI();
    else
        askForPath();
}

void Splash::askForPath()
{
    TextBox1->show();
    Command1->show();
    Command3->show();
    Label1->setText(QStringLiteral("Please enter path to Server"));
    TextBox1->setFocus();
}

void Splash::Command1_Click()
{
    // The store is told to ask again for logins before the new path is saved and tried.
    program_.store().askAgainForLogins();
    try {
        // If saving fails, the path entry stays up and nothing is retried.
        program_.localSettings().save(store::storedServerPath(TextBox1->text()));
    } catch (const store::StoreError& error) {
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
        return;
    }
    Form_Load();
    // The retry starts over from the settings that were just saved.
    Timer1_Timer();
}

void Splash::Command3_Click()
{
    program_.end();
}

void Splash::setPathProblem(const QString& problem)
{
    // The line takes the place of the maker line while it has something to say.
    Label3->setText(problem);
    // An empty problem hides Label3 and shows the maker line again; any other text swaps the two.
    Label3->setVisible(!problem.isEmpty());
    Label2->setVisible(problem.isEmpty());
}

// Shows a failed file operation and waits for the user on the path entry, the stored path kept.
void Splash::showFailure(const QString& message)
{
    program_.dialogs().message(message, ui::Buttons::Ok, ui::Icon::Critical);
    // The box is refilled with the server path currently held by the program.
    TextBox1->setText(program_.server());
    askForPath();
}

void Splash::readINI()
{
    store::Store& store = program_.store();
    try {
        // When ensureUserRecord returns true, the settings are read again and the checks repeat; a
        // false result moves on to the rights.
        for (;;) {
            const std::optional<QString> serverPath = program_.localSettings().serverPath();
            // An empty settings file names no store: ask again, as for a wrong path.
            if (!serverPath) {
                // Removing the settings and calling Timer1_Timer again finds no settings, which
                // shows the path entry.
                program_.localSettings().remove();
                Timer1_Timer();
                return;
            }
            program_.login().Server->setText(*serverPath);
            const QString server = *serverPath;
            const store::StorePath chatFolder = store::paths::chatFolder(server);
            if (!store.folderExists(chatFolder)) {
                QString lookedAt = store.display(chatFolder);
                // Trailing separators are trimmed, so a displayed path ending in "Chat\" is shown
                // in the message without the backslash.
                while (lookedAt.endsWith('\\') || lookedAt.endsWith('/'))
                    lookedAt.chop(1);
                setPathProblem(QStringLiteral("No Chat folder found at \"%1\".").arg(lookedAt));
                program_.localSettings().remove();
                Timer1_Timer();
                return;
            }
            if (store::ensureUserRecord(store, server, program_.loginName()))
                continue;
            break;
        }
        // Clears a problem line left over from an earlier failed path.
        setPathProblem({});
        readUser();
    } catch (const store::StoreError& error) {
        showFailure(error.message());
        return;
    }
    // readUser ends the program for a disabled user or a closed global switch, and in that case no
    // folders are created.
    if (program_.hasEnded())
        return;
    // The sign-in screen is up by now: a failure here is only reported.
    try {
        // Creates the rooms, password and lists folders wherever they are missing.
        Command2_Click();
    } catch (const store::StoreError& error) {
        program_.dialogs().message(error.message(), ui::Buttons::Ok, ui::Icon::Critical);
    }
}

void Splash::readUser()
{
    const QString server = program_.server();
    const store::UserRecord record =
        store::readUserRecord(program_.store(), store::paths::userRecord(server, program_.loginName()));
    const store::StartupRights rights = store::startupRights(record, program_.loginName());
    Login& login = program_.login();
    room::Chat& chat = program_.chat();

    // A disabled user gets the message and the program ends before the login screen ever appears.
    if (rights.access == store::Access::Disabled) {
        program_.dialogs().message(disabledText, ui::Buttons::Ok, ui::Icon::Critical, disabledTitle);
        program_.end();
        return;
    }
    if (rights.access == store::Access::FixedNickname) {
        login.Nick->setText(rights.fixedNickname);
        login.Nick->setEnabled(false);
    }
    if (rights.administrator) {
        chat.showAdministratorControls();
        login.Image5->setEnabled(true);
        login.Label1->setEnabled(true);
        program_.roomAdmin().setRoomsFolder();
        login.Label1->setText(Login::administratorWelcome);
    }
    // When agents are not allowed, character selection is turned off on both screens;
    // Login::showRoom then keeps voice off.
    if (!rights.agentsAllowed) {
        login.Command3->setEnabled(false);
        chat.AgentSelect->setEnabled(false);
    }
    program_.userAdmin().setUsersFolder();
    // Administrators skip the global switch check and the login timer stays off. Everyone else is
    // checked now and checked again on each tick of that timer.
    if (rights.administrator) {
        login.Timer1->setEnabled(false);
    } else {
        d();
        if (program_.hasEnded())
            return;
        login.Timer1->setEnabled(true);
    }
    successful();
}

void Splash::d()
{
    readGlobal(program_.services().globalSwitch().enabledLine(program_.server()));
}

void Splash::readGlobal(const QString& enabledLine)
{
    // An open switch does nothing. Otherwise the user leaves any room, the enabled line itself is
    // shown as the message, and the program ends.
    if (store::global::isOpen(enabledLine))
        return;
    c();
    program_.dialogs().message(enabledLine, ui::Buttons::Ok, ui::Icon::Critical);
    program_.end();
}

void Splash::c()
{
    room::Chat& chat = program_.chat();
    // "LOGIN" means no room has been entered yet, so there is nothing to leave.
    if (chat.usersText() == QStringLiteral("LOGIN"))
        return;
    // Both chat timers are stopped before leaving, so neither can tick during the leave.
    chat.Timer1->setEnabled(false);
    chat.Timer2->setEnabled(false);
    chat.Leave_Click();
}

void Splash::successful()
{
    Login& login = program_.login();
    // The room list is filled before the login screen is shown, and the splash screen hides last.
    login.Form();
    login.showScreen();
    hide();
}

void Splash::Command2_Click()
{
    store::Store& store = program_.store();
    const QString server = program_.server();
    const store::StorePath folders[] = {store::paths::roomsFolder(server), store::paths::passwordFolder(server),
                                        store::paths::listsFolder(server)};
    for (const store::StorePath& folder : folders) {
        if (!store.folderExists(folder))
            store.createFolder(folder);
    }
}

} // namespace startup
