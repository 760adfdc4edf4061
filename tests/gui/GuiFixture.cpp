/*
 * Gives GUI tests a store they can read and write as bytes, and the clients that use it.
 * FolderStore keeps a Chat folder inside a temporary directory. ShareStore keeps one in a fresh
 * folder on a Samba share reached through smbclient. Both map a slash-separated path below Chat
 * onto their own layout. A Client builds an app::Program from its own settings path, scratch
 * folder and the place's backends, and start writes the server path into the settings file before
 * the program starts. GuiTest sends its byte helpers to whichever StorePlace sits in place_, which
 * SetUp sets to a folder store.
 */
#include "GuiFixture.h"

#include "SambaFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Timer.h"

namespace {

class FolderStore : public StorePlace {
public:
    // Chat is made at once, so relative paths have their root before any put. EXPECT_TRUE records
    // a failure here but lets construction go on.
    FolderStore()
    {
        EXPECT_TRUE(dir_.isValid());
        EXPECT_TRUE(QDir(dir_.path()).mkpath("Chat"));
    }

    QString serverPath() const override { return dir_.path(); }

    // A file that cannot be opened for reading, including one that does not exist, gives nullopt.
    // GuiTest::bytes shows that as "<missing>", and exists reports it as false.
    std::optional<QByteArray> get(const QString& relative) const override
    {
        QFile f(file(relative));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }

    // Parent folders are made first, so putting "Rooms/PW/Lobby.txt" works on a fresh store.
    // Truncate makes shorter content replace longer content entirely, and the ASSERT ends only
    // this method.
    void put(const QString& relative, const QByteArray& content) override
    {
        QDir().mkpath(QFileInfo(file(relative)).absolutePath());
        QFile f(file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Removing a file that is not there fails the test, since QFile::remove then returns false.
    void remove(const QString& relative) override { ASSERT_TRUE(QFile::remove(file(relative))); }

private:
    // Qt accepts '/' on every platform, so a relative path such as "Lists/Lobby.txt" is joined as
    // it is.
    QString file(const QString& relative) const { return dir_.path() + "/Chat/" + relative; }

    QTemporaryDir dir_;
};

class ShareStore : public StorePlace {
public:
    // Each store gets its own folder from freshFolder, and Chat is made in it before anything
    // else. asUser and timeoutMs are kept for every later smbclient call and for configure.
    ShareStore(SambaServer& samba, const QString& share, bool asUser, int timeoutMs)
        : samba_(samba), share_(share), asUser_(asUser), timeoutMs_(timeoutMs),
          folder_(samba.freshFolder(share, asUser))
    {
        samba_.smbclient(share_, {"mkdir \"" + folder_ + "\\Chat\""}, asUser_);
    }

    QString serverPath() const override { return samba_.serverPath(share_, folder_); }

    std::optional<QByteArray> get(const QString& relative) const override
    {
        return samba_.get(share_, onShare(relative), asUser_);
    }

    void put(const QString& relative, const QByteArray& content) override
    {
        // The folders on the way, made where missing (smbclient reports the ones that exist).
        const QStringList pieces = relative.split('/');
        // For "Rooms/PW/Lobby.txt" the loop runs over Rooms and PW only, making folder\Chat\Rooms
        // and then folder\Chat\Rooms\PW; the last piece is the file itself.
        QString folder = folder_ + "\\Chat";
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            folder += "\\" + pieces[i];
            samba_.smbclient(share_, {"mkdir \"" + folder + "\""}, asUser_);
        }
        ASSERT_TRUE(samba_.put(share_, onShare(relative), content, asUser_));
    }

    void remove(const QString& relative) override
    {
        // del reports nothing back here, so the following get checks that the file is really gone.
        samba_.smbclient(share_, {"del \"" + onShare(relative) + "\""}, asUser_);
        ASSERT_FALSE(get(relative).has_value());
    }

    // Only share stores change the backends; the folder store keeps the base class's do-nothing
    // configure.
    void configure(store::Backends& backends) const override { samba_.configure(backends, timeoutMs_); }

private:
    // Slashes become backslashes for smbclient: "Rooms/Lobby.txt" becomes folder_ +
    // "\Chat\Rooms\Lobby.txt".
    QString onShare(const QString& relative) const
    {
        return folder_ + "\\Chat\\" + QString(relative).replace('/', '\\');
    }

    // Held by reference, so the SambaServer must outlive the store.
    SambaServer& samba_;
    QString share_;
    bool asUser_;
    int timeoutMs_;
    QString folder_;
};

} // namespace

std::unique_ptr<StorePlace> folderStore()
{
    return std::make_unique<FolderStore>();
}

std::unique_ptr<StorePlace> shareStore(SambaServer& samba, const QString& share, bool asUser, int timeoutMs)
{
    return std::make_unique<ShareStore>(samba, share, asUser, timeoutMs);
}

// Each login name gets its own folder under home, so several clients of one test keep separate
// settings and scratch space while sharing one store.
Client::Client(const StorePlace& place, const QString& loginName, const QString& home, agent::Agent* ownAgent,
               Running running)
    : settingsPath(home + "/" + loginName + "/Parlo.ini"),
      scratchFolder(home + "/" + loginName + "/scratch"),
      storeRoot_(place.serverPath())
{
    QDir().mkpath(scratchFolder);
    // configure runs before the Program is constructed, so the program is handed backends already
    // set for this place.
    place.configure(backends_);
    app::Parts parts;
    parts.backends = &backends_;
    parts.dialogs = &dialogs;
    // A test's own agent is used when given; otherwise the recording agent member, which lives as
    // long as the client.
    parts.agent = ownAgent ? ownAgent : &agent;
    parts.notifier = &notifier;
    parts.loginName = loginName;
    parts.settingsPath = settingsPath;
    parts.scratchFolder = scratchFolder;
    parts.clockedTimers = running.clockedTimers;
    parts.changeNotification = running.changeNotification;
    parts.storeThread = running.storeThread;
    program_ = std::make_unique<app::Program>(parts);
    // Three read attempts only 1 ms apart keep a retrying read from costing tests real time.
    program_->store().setTiming({.readAttempts = 3, .readRetryMs = 1, .lock = {}});
    // ended() reports whether the program has emitted ended since this client was built.
    QObject::connect(program_.get(), &app::Program::ended, [this] { ended_ = true; });
}

void Client::start()
{
    QFile settings(settingsPath);
    // The file is written only when missing, so a second client of the same login name keeps what
    // is already there. A new file holds just the server path as UTF-8 bytes.
    if (!settings.exists()) {
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(storeRoot_.toUtf8());
        settings.close();
    }
    program_->start();
    // The splash timer is ticked by hand, since the default ClientRunning leaves clockedTimers
    // off.
    splash().Timer1->tick();
}

void Client::enter(const QString& nickname, const QString& room)
{
    // The nickname box is filled only while it is enabled; when it is disabled its text stays as
    // it is.
    if (login().Nick->isEnabled())
        login().Nick->setText(nickname);
    login().Chatroom->setEditText(room);
    login().Command1->click();
}

void GuiTest::SetUp()
{
    // Every test starts on a folder store; a test wanting a share replaces place_ before making
    // clients.
    place_ = folderStore();
}

QByteArray GuiTest::bytes(const QString& relative) const
{
    // A missing file compares as "<missing>", so a failing EXPECT_EQ names the absence instead of
    // showing empty bytes.
    return place_->get(relative).value_or(QByteArray("<missing>"));
}

void GuiTest::put(const QString& relative, const QByteArray& content)
{
    place_->put(relative, content);
}

void GuiTest::remove(const QString& relative)
{
    place_->remove(relative);
}

bool GuiTest::exists(const QString& relative) const
{
    return place_->get(relative).has_value();
}

void GuiTest::makeRoom(const QString& room, const QString& creator)
{
    // The created line and a list holding only the terminator, with no line end after either.
    put("Rooms/" + room + ".txt", " -- Chatroom created by " + creator.toUtf8() + " --");
    put("Lists/" + room + ".txt", "End of List");
}

std::unique_ptr<Client> GuiTest::client(const QString& loginName, agent::Agent* agent)
{
    return std::make_unique<Client>(*place_, loginName, homeDir_.path(), agent, running_);
}
