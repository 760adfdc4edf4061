// A program that a person drives from the keyboard: it signs in to room "Lobby" of the store folder
// given, types a line, and presses Alt+S and then Alt+Q at once, as the access keys' delayed clicks
// do. Its line's writing waits meanwhile for another writer's lock, so Quit's click comes while Say
// It waits for the store. It ends when the program ends; the test that starts it judges whether it
// did, and what it wrote.
#include "ScriptedDialogs.h"
#include "fakes/RecordingAgent.h"
#include "fakes/RecordingNotifier.h"

#include "app/Program.h"
#include "room/Chat.h"
#include "startup/Login.h"
#include "store/FileLock.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Runs `step` once `ready` holds, looking every 20 ms.
void once(const std::function<bool()>& ready, const std::function<void()>& step)
{
    if (ready()) {
        step();
        return;
    }
    QTimer::singleShot(20, [ready, step] { once(ready, step); });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: say_then_quit STOREFOLDER\n", stderr);
        return 2;
    }
    const QString store = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    QFile settings(home.path() + "/Parlo.ini");
    if (!settings.open(QIODevice::WriteOnly) || settings.write(store.toUtf8()) < 0)
        return 2;
    settings.close();

    ScriptedDialogs dialogs;
    agent::RecordingAgent agent;
    platform::RecordingNotifier notifier;
    app::Parts parts;
    parts.dialogs = &dialogs;
    parts.agent = &agent;
    parts.notifier = &notifier;
    parts.loginName = "ann";
    parts.settingsPath = settings.fileName();
    parts.scratchFolder = home.path();
    parts.changeNotification = false;
    app::Program program(parts);

    startup::Login& login = program.login();
    room::Chat& chat = program.chat();
    once([&] { return login.isVisible(); }, [&] {
        login.Nick->setText("Ann");
        login.Chatroom->setEditText("Lobby");
        login.Command1->click();
        once([&] { return chat.isVisible(); }, [&] {
            // Another writer holds the transcript for half a second.
            const QString lock = store + "/Chat/Rooms/" + store::FileLock::lockPathFor("Lobby.txt");
            QFile held(lock);
            if (!held.open(QIODevice::WriteOnly) || held.write("another writer\r\n") < 0)
                std::fputs("say_then_quit: cannot hold the transcript\n", stderr);
            held.close();
            QTimer::singleShot(500, [lock] {
                if (!QFile::remove(lock))
                    std::fputs("say_then_quit: the transcript was not held\n", stderr);
            });
            chat.Say->setText("said and gone");
            QApplication::setActiveWindow(&chat);
            QTest::keyClick(&chat, Qt::Key_S, Qt::AltModifier);
            QTest::keyClick(&chat, Qt::Key_Q, Qt::AltModifier);
        });
    });
    const int code = program.run();
    for (const QString& text : dialogs.texts())
        std::fprintf(stderr, "say_then_quit: message: %s\n", qPrintable(text));
    return code;
}
