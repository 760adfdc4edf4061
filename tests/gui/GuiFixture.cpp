#include "GuiFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Timer.h"

Client::Client(const QString& storeRoot, const QString& loginName, const QString& home, agent::Agent* ownAgent)
    : settingsPath(home + "/" + loginName + "/Parlo.ini"),
      scratchFolder(home + "/" + loginName + "/scratch"),
      storeRoot_(storeRoot)
{
    QDir().mkpath(scratchFolder);
    app::Parts parts;
    parts.backends = &backends_;
    parts.dialogs = &dialogs;
    parts.agent = ownAgent ? ownAgent : &agent;
    parts.loginName = loginName;
    parts.settingsPath = settingsPath;
    parts.scratchFolder = scratchFolder;
    parts.clockedTimers = false;
    program_ = std::make_unique<app::Program>(parts);
    program_->store().setTiming({3, 1});
    QObject::connect(program_.get(), &app::Program::ended, [this] { ended_ = true; });
}

void Client::start()
{
    QFile settings(settingsPath);
    if (!settings.exists()) {
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(storeRoot_.toUtf8());
        settings.close();
    }
    program_->start();
    splash().Timer1->tick();
}

void Client::enter(const QString& nickname, const QString& room)
{
    if (login().Nick->isEnabled())
        login().Nick->setText(nickname);
    login().Chatroom->setEditText(room);
    login().Command1->click();
}

void GuiTest::SetUp()
{
    ASSERT_TRUE(storeDir_.isValid());
    ASSERT_TRUE(QDir(root()).mkpath("Chat"));
}

QByteArray GuiTest::bytes(const QString& relative) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void GuiTest::put(const QString& relative, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(file(relative)).absolutePath());
    QFile f(file(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

bool GuiTest::exists(const QString& relative) const
{
    return QFile::exists(file(relative));
}

void GuiTest::makeRoom(const QString& room, const QString& creator)
{
    put("Rooms/" + room + ".txt", " -- Chatroom created by " + creator.toUtf8() + " --");
    put("Lists/" + room + ".txt", "End of List");
}

std::unique_ptr<Client> GuiTest::client(const QString& loginName, agent::Agent* agent)
{
    return std::make_unique<Client>(root(), loginName, homeDir_.path(), agent);
}
