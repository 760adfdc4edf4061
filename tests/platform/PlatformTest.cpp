#include "KerberosCache.h"
#include "platform/KerberosTicket.h"
#include "platform/Locations.h"
#include "platform/LoginName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(Platform, LoginNameComesFromTheAccountNotTheEnvironment)
{
    ScopedVariable user("USER", "somebody-else");
    EXPECT_EQ(platform::loginName(), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
}

TEST(Platform, TheLoginNameIsTheBareAccountName)
{
    // Domain-joined machines name accounts "DOMAIN\user" or "user@realm"; the user record and member
    // entries are keyed by the account name alone, as on the Windows side.
    struct Case {
        const char* account;
        const char* login;
    };
    const Case cases[] = {
        {"jsmith", "jsmith"},
        {"OFFICE\\jsmith", "jsmith"},
        {"jsmith@office.example", "jsmith"},
        {"office.example\\jsmith@office.example", "jsmith"},
        {"J.Smith", "J.Smith"},
        {"ann-marie_o", "ann-marie_o"},
        {"Administrator", "Administrator"},
        {"OFFICE\\Administrator", "Administrator"},
        // Nothing left but the domain or the realm: the name stays as it is, so its problem is shown.
        {"OFFICE\\", "OFFICE\\"},
        {"@office.example", "@office.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::bareAccountName(QString::fromUtf8(c.account)), QString::fromUtf8(c.login)) << c.account;
}

// Only a ticket-granting ticket of the user's own realm that has not expired lets a share be
// logged in to with no question; any other cache, or none, leaves logging in as it was.
TEST(Platform, AKerberosTicketIsOnlyAValidTicketGrantingTicketOfTheUsersRealm)
{
    using Ticket = FakeCredentialCache::Ticket;
    const Ticket valid{"krbtgt/PARLO.TEST@PARLO.TEST", 3600};
    const struct {
        const char* what;
        std::optional<QList<Ticket>> tickets;
        bool usable;
    } cases[] = {
        {"no cache", std::nullopt, false},
        {"an empty cache", QList<Ticket>{}, false},
        {"a valid ticket-granting ticket", QList<Ticket>{valid}, true},
        {"one behind a service ticket", QList<Ticket>{{"cifs/fs1.parlo.test@PARLO.TEST", 3600}, valid}, true},
        {"an expired one", QList<Ticket>{{"krbtgt/PARLO.TEST@PARLO.TEST", -60}}, false},
        {"one of another realm", QList<Ticket>{{"krbtgt/OTHER.TEST@PARLO.TEST", 3600}}, false},
        {"one from another realm", QList<Ticket>{{"krbtgt/PARLO.TEST@OTHER.TEST", 3600}}, false},
        {"a service ticket alone", QList<Ticket>{{"cifs/fs1.parlo.test@PARLO.TEST", 3600}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeCredentialCache cache(c.tickets);
        EXPECT_EQ(platform::kerberosTicketHolder(), c.usable ? std::optional<QString>("ann@PARLO.TEST") : std::nullopt);
    }

    // A file that is no credential cache at all.
    const FakeCredentialCache cache(std::nullopt);
    QFile garbage(cache.path());
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a credential cache\n");
    garbage.close();
    EXPECT_FALSE(platform::kerberosTicketHolder());
}

TEST(Platform, LocalSettingsLiveInTheConfigFolder)
{
    {
        ScopedVariable config("XDG_CONFIG_HOME", "/home/ann/.conf");
        EXPECT_EQ(platform::localSettingsPath(), "/home/ann/.conf/Parlo.ini");
    }
    ScopedVariable config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(platform::localSettingsPath(), QDir::homePath() + "/.config/Parlo.ini");
}

TEST(Platform, OwnCharactersLiveInTheDataFolder)
{
    {
        ScopedVariable data("XDG_DATA_HOME", "/home/ann/.data");
        EXPECT_EQ(platform::ownCharactersFolder(), "/home/ann/.data/parlo/characters");
    }
    // A relative value is no place to look in, as the desktop's own rules say.
    for (const char* ignored : {"", "relative/data"}) {
        ScopedVariable data("XDG_DATA_HOME", ignored);
        EXPECT_EQ(platform::ownCharactersFolder(), QDir::homePath() + "/.local/share/parlo/characters") << ignored;
    }
}

TEST(Platform, ScratchFolderIsPrivate)
{
    QTemporaryDir runtime;
    ScopedVariable variable("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QString error;
    const QString folder = platform::scratchFolder(&error);
    ASSERT_EQ(folder, runtime.path() + "/parlo") << error.toStdString();
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder opened up by someone is made private again; a link in its place is refused.
    chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_EQ(platform::scratchFolder(&error), folder);
    stat(QFile::encodeName(folder).constData(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QDir(folder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    EXPECT_EQ(platform::scratchFolder(&error), QString());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
