#pragma once

#include "QtPrinters.h"
#include "fakes/RecordingAgent.h"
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

// One client: a Program with its own login name, settings file, scratch folder, scripted dialogs
// and recording character (or the character facility given), on the shared store folder of the test.
class Client {
public:
    Client(const QString& storeRoot, const QString& loginName, const QString& home, agent::Agent* ownAgent = nullptr);

    // Starts the program with the store's path already known, and ticks the start-up timer once.
    void start();
    // Signs in with a nickname and presses Login for `room`.
    void enter(const QString& nickname, const QString& room);

    app::Program& program() { return *program_; }
    startup::Splash& splash() { return program_->splash(); }
    startup::Login& login() { return program_->login(); }
    room::Chat& chat() { return program_->chat(); }
    bool ended() const { return ended_; }

    QString settingsPath;
    QString scratchFolder;
    ScriptedDialogs dialogs;
    agent::RecordingAgent agent;

private:
    QString storeRoot_;
    store::Backends backends_;
    std::unique_ptr<app::Program> program_;
    bool ended_ = false;
};

// A temporary store: its root folder holds Chat, and every file can be read and written as bytes.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;

    QString root() const { return storeDir_.path(); }
    QString file(const QString& relative) const { return root() + "/Chat/" + relative; }
    QByteArray bytes(const QString& relative) const;
    void put(const QString& relative, const QByteArray& content);
    bool exists(const QString& relative) const;
    // A room made as creating it leaves it: the created line, and an empty member list.
    void makeRoom(const QString& room, const QString& creator);
    // A client of the store; `agent` must outlive it.
    std::unique_ptr<Client> client(const QString& loginName, agent::Agent* agent = nullptr);

    QTemporaryDir storeDir_;
    QTemporaryDir homeDir_;
};
