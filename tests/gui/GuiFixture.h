#pragma once

#include "QtPrinters.h"
#include "fakes/RecordingAgent.h"
#include "fakes/RecordingNotifier.h"
#include "ScriptedDialogs.h"

#include "app/Program.h"
#include "room/Chat.h"
#include "startup/EnterPW.h"
#include "startup/Login.h"
#include "startup/NewRoom.h"
#include "startup/Splash.h"
#include "store/Backends.h"
#include "store/Store.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class SambaServer;

// Where a test's store lies, and the test's own look at its files, as bytes: a temporary folder, or
// a fresh folder on a share of the Samba server, looked at with the smbclient command-line client.
class StorePlace {
public:
    virtual ~StorePlace() = default;

    // What is typed as the server path at start-up.
    virtual QString serverPath() const = 0;
    // A file below Chat, such as "Rooms/Lobby.txt"; nothing when there is none.
    virtual std::optional<QByteArray> get(const QString& relative) const = 0;
    virtual void put(const QString& relative, const QByteArray& content) = 0;
    virtual void remove(const QString& relative) = 0;
    // Makes a program's backends reach the store.
    virtual void configure(store::Backends&) const {}
};

std::unique_ptr<StorePlace> folderStore();
// `asUser`: the share lets no guests in, so smbclient logs in as the server's user. `timeoutMs`: how
// long programs wait for the server.
std::unique_ptr<StorePlace> shareStore(SambaServer& samba, const QString& share, bool asUser = false,
                                       int timeoutMs = 5000);

// How a client runs beyond its store; the defaults suit tests that tick the timers themselves.
struct ClientRunning {
    bool changeNotification = false;
    bool clockedTimers = false;
    bool storeThread = false;
};

// One client: a Program with its own login name, settings file, scratch folder, scripted dialogs
// and recording character (or the character facility given), on the shared store of the test.
class Client {
public:
    using Running = ClientRunning;

    Client(const StorePlace& place, const QString& loginName, const QString& home, agent::Agent* ownAgent = nullptr,
           Running running = {});

    // Starts the program with the store's path already known, and ticks the start-up timer once.
    void start();
    // Signs in with a nickname and presses Login for `room`.
    void enter(const QString& nickname, const QString& room);

    app::Program& program() { return *program_; }
    store::Backends& backends() { return backends_; }
    startup::Splash& splash() { return program_->splash(); }
    startup::Login& login() { return program_->login(); }
    room::Chat& chat() { return program_->chat(); }
    bool ended() const { return ended_; }

    QString settingsPath;
    QString scratchFolder;
    ScriptedDialogs dialogs;
    agent::RecordingAgent agent;
    platform::RecordingNotifier notifier;

private:
    QString storeRoot_;
    store::Backends backends_;
    std::unique_ptr<app::Program> program_;
    bool ended_ = false;
};

// A temporary store (a folder, unless a test puts another in place): it holds Chat, and every file
// can be read and written as bytes.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;

    // The server path; on a folder store, the folder.
    QString root() const { return place_->serverPath(); }
    // The file on a folder store.
    QString file(const QString& relative) const { return root() + "/Chat/" + relative; }
    QByteArray bytes(const QString& relative) const;
    void put(const QString& relative, const QByteArray& content);
    void remove(const QString& relative);
    bool exists(const QString& relative) const;
    // A room made as creating it leaves it: the created line, and an empty member list.
    void makeRoom(const QString& room, const QString& creator);
    // A client of the store; `agent` must outlive it.
    std::unique_ptr<Client> client(const QString& loginName, agent::Agent* agent = nullptr);

    // How clients made from now on run (see app::Parts). Unless changed, they are not told of
    // changes in their room's folders, their timers tick only when a test ticks them, and the store's
    // work runs at once on the test's thread.
    Client::Running running_;

    std::unique_ptr<StorePlace> place_;
    QTemporaryDir homeDir_;
};
