// The store on a real Samba server through SmbFileSystem, checked with the smbclient command-line
// client: bytes both ways, names as typed, letter case, and logging in.
#include "KerberosCache.h"
#include "SambaFixture.h"

#include "store/Backends.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <functional>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

using namespace store;

namespace {

QString messageOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const StoreError& error) {
        return error.message();
    }
    return QString();
}

class SmbTest : public ::testing::Test {
protected:
    void SetUp() override { samba.configure(backends); }

    // A fresh folder on a guest share, as a store root.
    FileSystem& freshRoot(const QString& share = "parlo")
    {
        folder = samba.freshFolder(share);
        return backends.forServerPath(samba.serverPath(share, folder));
    }
    QString onShare(const QString& path) const { return folder + "\\" + path; }

    SambaServer& samba = SambaServer::shared();
    Backends backends;
    QString folder;
};

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

QByteArray large(qsizetype size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "Ann -- line " + QByteArray::number(line) + "\r\n";
    return bytes.left(size);
}

// Files are replaced in place: every replacement, longer or shorter, leaves exactly the new bytes.
TEST_F(SmbTest, BytesWrittenAreTheBytesStoredAndTheOtherWayRound)
{
    FileSystem& fs = freshRoot();
    const QList<QByteArray> contents{"Yes\r\n\r\n",  large(3 << 20), "short, no line end", "",
                                     everyByte(),    "a\r\nb\r\n",   large(70000),         "x"};
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        fs.replace("\\Global.txt", bytes);
        EXPECT_EQ(samba.get("parlo", onShare("Global.txt")), bytes);
        const FileStamp stamp = fs.stamp("\\Global.txt");
        EXPECT_TRUE(stamp.exists);
        EXPECT_EQ(stamp.size, bytes.size());
    }
    for (const QByteArray& bytes : contents) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(samba.put("parlo", onShare("Rooms.txt"), bytes));
        EXPECT_EQ(fs.readAll("\\rooms.TXT"), bytes);
        EXPECT_EQ(fs.stamp("\\Rooms.txt").size, bytes.size());
    }
}

TEST_F(SmbTest, NamesAreStoredAsTyped)
{
    FileSystem& fs = freshRoot();
    const QStringList names{"Ann's room #1.txt", "100% sure.txt", "a;b,c=d.txt", "Zoë & Åsa.txt",
                            "[brackets] {and} +plus.txt", "  spaces  .txt"};
    for (const QString& name : names) {
        fs.replace("\\" + name, name.toUtf8());
        EXPECT_EQ(fs.readAll("\\" + name), name.toUtf8()) << name.toStdString();
    }
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(samba.list("parlo", folder, true), sorted);
    EXPECT_EQ(fs.listFiles("\\"), sorted);

    // Names the share refuses fail with a message; nothing is made.
    for (const char* refused : {"a?b.txt", "a*b.txt", "a/b.txt", "..\\x.txt"}) {
        const QString message = messageOf([&] { fs.replace("\\" + QString(refused), "x"); });
        EXPECT_TRUE(message.startsWith("Could not write \"")) << refused << ": " << message.toStdString();
    }
    EXPECT_EQ(samba.list("parlo", folder, true), sorted);
}

// A server that compares letter case: every form of a name still reaches the one file.
TEST_F(SmbTest, EveryLetterCaseFormReachesTheFileOnAServerThatComparesCase)
{
    FileSystem& fs = freshRoot("parlo-case");
    samba.smbclient("parlo-case", {"mkdir \"" + onShare("Chat") + '"', "mkdir \"" + onShare("Chat\\Users") + '"'});
    ASSERT_TRUE(samba.put("parlo-case", onShare("Chat\\Users\\ann.txt"), "1\r\n0\r\n1"));

    EXPECT_TRUE(fs.folderExists("\\chat\\users\\"));
    EXPECT_TRUE(fs.fileExists("\\CHAT\\Users\\ANN.txt"));
    EXPECT_EQ(fs.readAll("\\chat\\USERS\\Ann.TXT"), "1\r\n0\r\n1");
    EXPECT_EQ(fs.listFiles("\\chat\\users"), QStringList{"ann.txt"});

    // A replaced file keeps the name it had; a new one takes the name given, in the folder found.
    fs.replace("\\chat\\users\\Ann.txt", "0\r\n0\r\n1");
    ASSERT_TRUE(fs.createExclusive("\\chat\\users\\Bob.txt", "1"));
    EXPECT_FALSE(fs.createExclusive("\\CHAT\\USERS\\bob.TXT", "2"));
    EXPECT_EQ(samba.list("parlo-case", onShare("Chat\\Users"), true), (QStringList{"Bob.txt", "ann.txt"}));
    EXPECT_EQ(samba.get("parlo-case", onShare("Chat\\Users\\ann.txt")), "0\r\n0\r\n1");

    fs.deleteFile("\\CHAT\\USERS\\BOB.TXT");
    EXPECT_THROW(fs.createFolder("\\chat\\USERS"), StoreError);  // it exists already
    fs.createFolder("\\chat\\Rooms");
    EXPECT_EQ(samba.list("parlo-case", onShare("Chat"), false), (QStringList{"Rooms", "Users"}));
    EXPECT_EQ(samba.list("parlo-case", onShare("Chat\\Users"), true), QStringList{"ann.txt"});
    EXPECT_FALSE(fs.fileExists("\\chat\\users\\bob.txt"));
    EXPECT_FALSE(fs.stamp("\\nowhere\\bob.txt").exists);
}

// The share that needs a user: the name and password are asked for once and kept for the run.
class LoginTest : public SmbTest {
protected:
    void SetUp() override
    {
        SmbTest::SetUp();
        backends.setCredentialsPrompt([this](const QString& share) {
            asked << share;
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }

    FileSystem& userRoot(const QString& folder = {})
    {
        return backends.forServerPath(samba.serverPath("parlo-user", folder));
    }
    SmbCredentials right() const { return {samba.user(), "", samba.password()}; }

    QStringList asked;
    QList<std::optional<SmbCredentials>> answers;
};

TEST_F(LoginTest, AUserShareAsksOnceAndKeepsTheAnswerForTheRun)
{
    // A guest share asks nothing.
    freshRoot().replace("\\Guest.txt", "g");
    EXPECT_TRUE(asked.isEmpty());

    answers << right();
    const QString name = QStringLiteral("login-%1.txt").arg(QCoreApplication::applicationPid());
    userRoot().replace("\\" + name, "kept");
    EXPECT_EQ(asked, QStringList{"\\\\127.0.0.1\\parlo-user"});
    // Another root on the same share, and later operations, reuse the answer.
    userRoot().createFolder("\\" + name + ".d");
    FileSystem& inFolder = userRoot(name + ".d");
    inFolder.replace("\\Inside.txt", "in");
    EXPECT_EQ(userRoot().readAll("\\" + name), "kept");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(samba.smbclient("parlo-user", {"get \"" + name + ".d\\Inside.txt\" /dev/stdout"}, true).contains("in"),
              true);
}

TEST_F(LoginTest, AWrongPasswordIsAnErrorAndNeverAGuestSession)
{
    const QString name = QStringLiteral("wrong-%1.txt").arg(QCoreApplication::applicationPid());
    answers << SmbCredentials{samba.user(), "", "not the password"} << right();
    const QString refused = messageOf([&] { userRoot().replace("\\" + name, "x"); });
    EXPECT_TRUE(refused.contains("user name or password was not accepted")) << refused.toStdString();
    EXPECT_TRUE(refused.contains(name)) << refused.toStdString();
    EXPECT_FALSE(samba.list("parlo-user", {}, true, true).contains(name));

    // The refused answer is dropped: the next operation asks again, and the right one works.
    userRoot().replace("\\" + name, "x");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(samba.list("parlo-user", {}, true, true).contains(name));
}

TEST_F(LoginTest, DecliningToGiveANameLeavesTheShareClosedWithoutAskingAgain)
{
    answers << std::nullopt << right();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString message = messageOf([&] { userRoot().readAll("\\x.txt"); });
        EXPECT_TRUE(message.contains("lets no guests in")) << message.toStdString();
    }
    EXPECT_EQ(asked.size(), 1);

    // Nobody to ask at all: the same clear error.
    Backends unattended;
    samba.configure(unattended);
    const QString message =
        messageOf([&] { unattended.forServerPath(samba.serverPath("parlo-user")).fileExists("\\x.txt"); });
    EXPECT_TRUE(message.contains("lets no guests in")) << message.toStdString();
}

// A Kerberos ticket is offered only where the user's cache holds a valid one, and only to a share
// named by its machine's name: Kerberos does not work with an address or localhost.
TEST_F(LoginTest, ATicketIsOfferedOnlyWhereItCanWork)
{
    using Ticket = FakeCredentialCache::Ticket;
    const auto offered = [](const std::optional<SmbCredentials>& login) { return login && login->ticket; };
    for (const auto& tickets : {std::optional<QList<Ticket>>(), std::optional(QList<Ticket>{{"krbtgt/PARLO.TEST@PARLO.TEST", -60}})}) {
        const FakeCredentialCache cache(tickets);
        EXPECT_FALSE(backends.reach("fs1\\chat").login);
    }

    const FakeCredentialCache cache(QList<Ticket>{{"krbtgt/PARLO.TEST@PARLO.TEST", 3600}});
    const std::optional<SmbCredentials> named = backends.reach("fs1\\chat").login;
    ASSERT_TRUE(offered(named));
    EXPECT_EQ(named->user, "ann@PARLO.TEST");
    EXPECT_TRUE(named->password.isEmpty());
    for (const QString machine : {"127.0.0.1", "::1", "[fd00::2]", "LOCALHOST"})
        EXPECT_FALSE(offered(backends.reach(machine + "\\chat").login)) << machine.toStdString();

    // And with no ticket offered, the shares of this server log in as they always did.
    freshRoot().replace("\\Guest.txt", "g");
    answers << right();
    userRoot().fileExists("\\x.txt");
    EXPECT_EQ(asked.size(), 1);
}

// A share that does not take the ticket (this server is in no domain, and there is no key server
// for the ticket's realm) is logged in to as without one: guest, else the question. A ticket that a
// share takes cannot be tried here: that needs a domain's key server.
TEST_F(LoginTest, AShareThatDoesNotTakeTheTicketIsLoggedInToAsWithoutOne)
{
    // Kerberos needs the server by name; this machine's own name must lead to the server.
    const QString machine = QSysInfo::machineHostName();
    addrinfo* found = nullptr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    const bool loopback = getaddrinfo(machine.toUtf8().constData(), nullptr, &hints, &found) == 0 && found &&
                          reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
    if (found)
        freeaddrinfo(found);
    if (!loopback)
        GTEST_SKIP() << machine.toStdString() << " is not 127.0.0.1 here, where the test server listens";
    const auto onServer = [&](const QString& share, const QString& folder = {}) {
        return samba.serverPath(share, folder).replace("127.0.0.1", machine);
    };

    const FakeCredentialCache cache(QList<FakeCredentialCache::Ticket>{{"krbtgt/PARLO.TEST@PARLO.TEST", 3600}});
    for (const QString share : {"parlo", "parlo-user"}) {
        const std::optional<SmbCredentials> login = backends.reach(onServer(share)).login;
        ASSERT_TRUE(login && login->ticket) << share.toStdString();
    }

    folder = samba.freshFolder("parlo");
    backends.forServerPath(onServer("parlo", folder)).replace("\\Guest.txt", "g");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(backends.reach(onServer("parlo")).login);
    EXPECT_TRUE(samba.list("parlo", folder, true).contains("Guest.txt"));

    answers << right();
    const QString name = QStringLiteral("ticket-%1.txt").arg(QCoreApplication::applicationPid());
    backends.forServerPath(onServer("parlo-user")).replace("\\" + name, "kept");
    EXPECT_EQ(asked, QStringList{"\\\\" + machine + "\\parlo-user"});
    const std::optional<SmbCredentials> typed = backends.reach(onServer("parlo-user")).login;
    ASSERT_TRUE(typed);
    EXPECT_FALSE(typed->ticket);
    EXPECT_EQ(typed->user, samba.user());
    EXPECT_TRUE(samba.list("parlo-user", {}, true, true).contains(name));
}

} // namespace
