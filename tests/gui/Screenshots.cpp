// Renders every screen of the program to <folder>/<screen>.png, filled as a person would see it.
#include "fakes/RecordingAgent.h"
#include "fakes/RecordingNotifier.h"
#include "ScriptedDialogs.h"

#include "admin/UserAdmin.h"
#include "admin/frmRoomAdmin.h"
#include "agent/DesktopAgent.h"
#include "app/Program.h"
#include "room/Chat.h"
#include "room/Notices.h"
#include "startup/EnterPW.h"
#include "startup/Login.h"
#include "startup/NewRoom.h"
#include "startup/Splash.h"
#include "store/Backends.h"
#include "ui/Controls.h"
#include "ui/FileList.h"
#include "ui/TextBoxes.h"
#include "ui/Timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Creates the file's parent folders first, since the store's Chat subfolders do not exist in a
// fresh temporary directory; if the file cannot be opened, nothing is written and no error is
// reported.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

bool save(QWidget& screen, const QString& folder, const QString& name)
{
    // Flushes pending events so text set, clicks and resizes just before the call are laid out and
    // painted before the grab.
    QApplication::processEvents();
    const QString path = folder + "/" + name + ".png";
    // A failed write is reported on stderr and returns false, which clears main's ok and makes the
    // run exit with 1; each written path is printed on stdout.
    if (!screen.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The room screen with the character beside it, speaking, on a plain desktop.
bool saveWithCharacter(QWidget& room, agent::CharacterWindow& character, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    // The room is drawn at x 10, so a character at room.width() - 10 overlaps the room's last 20
    // pixels. For a 600-wide room and a 200-wide character, the picture is 800 wide, the room
    // spans 10 to 610 and the character starts at 590.
    const QPoint characterAt(room.width() - 10, 200);
    QImage picture(characterAt.x() + character.width() + 10, room.height() + 40, QImage::Format_ARGB32_Premultiplied);
    // The fill gives the plain desktop backdrop, since a new QImage's pixels are not initialised.
    picture.fill(QColor(0x3a, 0x6e, 0x8f));
    QPainter painter(&picture);
    painter.drawPixmap(10, 10, room.grab());
    painter.drawPixmap(characterAt, character.grab());
    painter.end();
    const QString path = folder + "/" + name + ".png";
    if (!picture.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Selects the entry named `name`, as a click on it does.
void choose(ui::FileList* list, const QString& name)
{
    // Only an exact name matches, and only the first match is used; with no match the list is left
    // as it was and no signal is sent.
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    list->setCurrentItem(found.first());
    // The screen reacts through entryClicked, so the signal is sent only after the item is
    // current.
    emit list->entryClicked();
}

// Builds one program wired to fakes owned by this struct; program is declared last, so it is
// destroyed before the fakes it points at.
struct Client {
    Client(const QString& root, const QString& home, const QString& login, agent::Agent* ownAgent = nullptr)
    {
        app::Parts parts;
        parts.backends = &backends;
        parts.dialogs = &dialogs;
        // A caller-supplied agent replaces the recording one, which is then left unused.
        parts.agent = ownAgent ? ownAgent : &agent;
        parts.notifier = &notifier;
        parts.loginName = login;
        parts.settingsPath = home + "/" + login + ".ini";
        parts.scratchFolder = home;
        // With both off, main drives the timers by calling tick() and the store works on this
        // thread.
        parts.clockedTimers = false;
        parts.storeThread = false;
        program = std::make_unique<app::Program>(parts);
        // The settings file is written after the Program is built and holds only the store root as
        // UTF-8.
        put(home + "/" + login + ".ini", root.toUtf8());
    }
    store::Backends backends;
    ScriptedDialogs dialogs;
    agent::RecordingAgent agent;
    platform::RecordingNotifier notifier;
    std::unique_ptr<app::Program> program;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The first argument names the output folder; without it, pictures go to "screenshots" under
    // the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);
    QTemporaryDir store;
    QTemporaryDir home;
    const QString chat = store.path() + "/Chat/";
    // Store files use CRLF line ends, and the room list stops at its "End of List" line.
    put(chat + "Rooms.txt", "Lobby\r\nProjects\r\nEnd of List");
    // Transcripts hold the newest line first; Lobby has a password file, whose "abc" is what
    // EnterPW is given below.
    put(chat + "Rooms/Lobby.txt", "Bob -- Morning! Coffee in five?\r\n -- Bob has joined this room. --\r\n"
                                  "Ann -- hello\r\n -- Ann has joined this room. --\r\n"
                                  " -- Chatroom created by Ann --");
    put(chat + "Lists/Lobby.txt", "Bob (bob)\r\nAnn (ann)\r\nEnd of List");
    put(chat + "Rooms/Projects.txt", " -- Chatroom created by Carol --");
    put(chat + "Lists/Projects.txt", "End of List");
    put(chat + "Rooms/PW/Lobby.txt", "abc\r\n\r\n");
    put(chat + "Users/administrator.txt", "1\r\n1\r\n1");
    put(chat + "Users/bob.txt", "Bobby\r\n0\r\n1");
    put(chat + "Users/Carol.txt", "1\r\n0\r\n0");
    put(chat + "Users/dave.txt", "3\r\n0\r\n0");
    bool ok = true;

    // First start: the path entry.
    {
        // A home of its own, with the settings file removed, leaves this program without a stored
        // path, so it shows the path entry.
        QTemporaryDir fresh;
        Client first(store.path(), fresh.path(), "ann");
        QFile::remove(fresh.path() + "/ann.ini");
        first.program->start();
        first.program->splash().Timer1->tick();
        first.program->splash().TextBox1->setText(store.path());
        ok &= save(first.program->splash(), folder, "Splash");
    }

    Client ann(store.path(), home.path(), "ann");
    ann.program->start();
    ann.program->splash().Timer1->tick();
    startup::Login& login = ann.program->login();
    login.Nick->setText("Ann");
    login.Chatroom->setEditText("Lobby");
    ok &= save(login, folder, "Login");

    // Lobby has a password, so entering it leads to EnterPW rather than straight into the room.
    login.Command1->click();
    startup::EnterPW& prompt = ann.program->enterPW();
    prompt.PW->setText("abc");
    ok &= save(prompt, folder, "EnterPW");
    prompt.Command1->click();
    room::Chat& room = ann.program->chat();
    // One tick of each room timer reads the room before the picture is taken.
    room.Timer1->tick();
    room.Timer2->tick();
    room.Say->setText("See you there");
    ok &= save(room, folder, "Chat");
    room.resize(1000, 700);
    ok &= save(room, folder, "Chat-Grown");
    room.showMaximized();
    // Maximising can finish later than the call, so the wait polls for it; on timeout ok is
    // cleared but the picture is still saved.
    ok &= QTest::qWaitFor([&] { return room.isMaximized(); });
    ok &= save(room, folder, "Chat-Maximized");
    room.showNormal();
    room.resize(room.minimumSize());
    QMenu* trayMenu = ann.program->notices().trayMenu();
    // The menu is never shown, so polishing and sizing it here gives it its style and size for the
    // grab.
    trayMenu->ensurePolished();
    trayMenu->adjustSize();
    ok &= save(*trayMenu, folder, "TrayMenu");

    // One scripted Yes answers the question asked on leaving; "Book club" is not in Rooms.txt, so
    // Command1 leads to NewRoom.
    ann.dialogs.answers = {ui::Answer::Yes};
    room.Leave->click();
    login.Chatroom->setEditText("Book club");
    login.Command1->click();
    startup::NewRoom& newRoom = ann.program->newRoom();
    newRoom.PW1->setText("novel");
    newRoom.PW2->setText("novel");
    ok &= save(newRoom, folder, "NewRoom");

    // The administrator shares the home folder, but its settings file is named by its login, so it
    // does not clash with ann's.
    Client admin(store.path(), home.path(), "administrator");
    admin.program->start();
    admin.program->splash().Timer1->tick();
    admin.program->login().Nick->setText("Admin");
    ok &= save(admin.program->login(), folder, "Login-Administrator");
    admin.program->login().Chatroom->setEditText("Lobby");
    admin.program->login().Command1->click();
    admin.program->enterPW().PW->setText("abc");
    admin.program->enterPW().Command1->click();
    admin.program->chat().Timer2->tick();
    ok &= save(admin.program->chat(), folder, "Chat-Administrator");

    // Erin with her character reading the room aloud: the real one, synthesising without sound.
    agent::DesktopAgent desktop{{agent::Voice::Output::SamplesOnly, {}}};
    Client erin(store.path(), home.path(), "erin", &desktop);
    erin.program->start();
    erin.program->splash().Timer1->tick();
    // Queued so the file dialog opened by Command3 returns this character file.
    erin.dialogs.files = {QStringLiteral(PARLO_CHARACTERS_FOLDER "/Pip.acs")};
    erin.program->login().Command3->click();
    erin.program->login().Nick->setText("Erin");
    erin.program->login().Chatroom->setEditText("Lobby");
    erin.program->login().Command1->click();
    erin.program->enterPW().PW->setText("abc");
    erin.program->enterPW().Command1->click();
    room::Chat& erinsRoom = erin.program->chat();
    erinsRoom.EVoice->setChecked(true);
    erinsRoom.Timer1->tick();
    erinsRoom.Timer2->tick();
    // The lambda runs as an argument before put rewrites the file, so the old transcript is read
    // first and the new line lands on top as the newest.
    put(chat + "Rooms/Lobby.txt", "Ann -- Lunch at noon? The new place on the corner.\r\n" + [&] {
        QFile f(chat + "Rooms/Lobby.txt");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    erinsRoom.Timer1->tick();
    agent::DesktopCharacter* pip = desktop.character("Merlin");
    const QString spoken = QStringLiteral("Ann -- Lunch at noon? The new place on the corner.");
    // Waits up to 30 seconds for the balloon to show the newest line; if it does not, the run ends
    // at once without the remaining pictures.
    if (!pip || !QTest::qWaitFor([&] { return pip->window() && pip->window()->balloonText() == spoken; }, 30000)) {
        std::fprintf(stderr, "the character did not speak the newest line\n");
        return 1;
    }
    ok &= saveWithCharacter(erinsRoom, *pip->window(), folder, "Chat-Character");

    admin.program->chat().Leave->click();
    admin.program->login().Image5->clicked();
    admin::UserAdmin& users = admin.program->userAdmin();
    choose(users.UsrLst, "bob.txt");
    ok &= save(users, folder, "UserAdmin");
    users.Command1->click();

    // Written before the room admin opens, so the screen shows the system closed with this reason.
    put(chat + "Global.txt", "Closed for the move to the new office\r\n\r\n");
    admin.program->login().Label1->clicked();
    admin::frmRoomAdmin& rooms = admin.program->roomAdmin();
    choose(rooms.roomselect, "Lobby.txt");
    ok &= save(rooms, folder, "frmRoomAdmin");
    // Returns 1 if any picture failed to save or the maximise wait timed out.
    return ok ? 0 : 1;
}
