/*
 * Controls a Samba test server through a bash script that leaves its state in the server folder
 * (port, user and password, smbd.pid), which readState and running read back. shared() reuses the
 * server CTest started when that state reads and its pid is alive, and otherwise starts one.
 * startOwn servers live in a temporary folder and stop when destroyed. Files on a share are made,
 * read and listed with the smbclient command, fed commands on standard input.
 */
#include "SambaFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Only test programs read this: a child process of a test reaches the same server.
constexpr char portVariable[] = "PARLO_TEST_SMB_PORT";

QString quoted(const QString& path)
{
    return '"' + path + '"';
}

} // namespace

SambaServer::SambaServer(const QString& folder, bool own) : folder_(folder), own_(own) {}

SambaServer::~SambaServer()
{
    if (own_)
        stop();
}

SambaServer& SambaServer::shared()
{
    // Built once, on the first call; a CTest server is held with own false, so this process never
    // stops it.
    static std::unique_ptr<SambaServer> server = [] {
        auto fromCtest = std::unique_ptr<SambaServer>(new SambaServer(PARLO_SAMBA_FIXTURE_DIR, false));
        if (fromCtest->readState() && fromCtest->running())
            return fromCtest;
        return startOwn();
    }();
    return *server;
}

std::unique_ptr<SambaServer> SambaServer::startOwn(const QStringList& settings)
{
    // The temporary folder moves into the server, so the destructor's stop runs before temp_
    // removes the folder.
    auto temp = std::make_unique<QTemporaryDir>();
    auto server = std::unique_ptr<SambaServer>(new SambaServer(temp->path(), true));
    server->temp_ = std::move(temp);
    server->settings_ = settings;
    // A failed start only records a test failure; the server is still returned.
    if (!server->start())
        ADD_FAILURE() << "the Samba fixture did not start in " << server->folder_.toStdString();
    return server;
}

bool SambaServer::run(const QString& action) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Settings reach the script one per line in PARLO_SAMBA_SETTINGS, and only when there are
    // some.
    if (!settings_.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PARLO_SAMBA_SETTINGS", settings_.join('\n'));
        script.setProcessEnvironment(environment);
    }
    script.start("bash", {PARLO_SAMBA_SCRIPT, action, folder_});
    // Success needs the script to finish within 60 s, exit normally and return 0.
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

bool SambaServer::running() const
{
    QFile pidFile(folder_ + "/smbd.pid");
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    // Signal 0 sends nothing and only tests that the process exists; an unreadable pid parses to 0
    // and counts as not running.
    return pid > 0 && kill(pid, 0) == 0;
}

void SambaServer::signalAll(int signal) const
{
    QFile pidFile(folder_ + "/smbd.pid");
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(pid, 0);
    // smbd leads its own process group.
    ASSERT_EQ(kill(-pid, signal), 0);
}

bool SambaServer::readState()
{
    QFile portFile(folder_ + "/port");
    QFile userFile(folder_ + "/user");
    if (!portFile.open(QIODevice::ReadOnly) || !userFile.open(QIODevice::ReadOnly))
        return false;
    // A missing or unparsable port reads as 0, which makes readState fail. The user file holds the
    // user on its first line and the password on its second, and either is empty when missing.
    port_ = quint16(portFile.readAll().trimmed().toUInt());
    const QList<QByteArray> lines = userFile.readAll().split('\n');
    user_ = QString::fromUtf8(lines.value(0));
    password_ = QString::fromUtf8(lines.value(1));
    return port_ != 0;
}

void SambaServer::stop()
{
    run("stop");
}

bool SambaServer::start()
{
    return run("start") && readState();
}

QString SambaServer::shareFolder(const QString& share) const
{
    return folder_ + "/shares/" + share;
}

QString SambaServer::serverPath(const QString& share, const QString& folder) const
{
    return "127.0.0.1\\" + share + (folder.isEmpty() ? "" : "\\" + folder);
}

store::SmbFileSystem::Options SambaServer::options(int timeoutMs) const
{
    return {port_, timeoutMs};
}

void SambaServer::configure(store::Backends& backends, int timeoutMs) const
{
    backends.setSmbOptionsForTests(options(timeoutMs));
    // The port also goes into the environment, where child processes of the test find it.
    qputenv(portVariable, QByteArray::number(port_));
}

QString SambaServer::freshFolder(const QString& share, bool asUser)
{
    // Process id plus a per-server counter keeps names apart across processes and calls: pid 4711
    // on the third call gives run-4711-3.
    const QString name = QStringLiteral("run-%1-%2").arg(QCoreApplication::applicationPid()).arg(++folders_);
    smbclient(share, {"mkdir " + quoted(name)}, asUser);
    return name;
}

QByteArray SambaServer::smbclient(const QString& share, const QStringList& commands, bool asUser) const
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{"--configfile=" + folder_ + "/client.conf", "//127.0.0.1/" + share, "-p",
                          QString::number(port_)};
    if (asUser)
        arguments << "-U" << user_ + '%' + password_;
    else
        arguments << "-N";
    client.start("smbclient", arguments);
    // Commands go in on standard input, which is then closed so smbclient ends after the last one.
    client.write((commands.join('\n') + '\n').toUtf8());
    client.closeWriteChannel();
    const bool finished = client.waitForFinished(30000);
    // A timeout fails the test but still returns whatever was printed.
    EXPECT_TRUE(finished) << "smbclient did not finish";
    return client.readAll();
}

std::optional<QByteArray> SambaServer::get(const QString& share, const QString& path, bool asUser) const
{
    QTemporaryDir scratch;
    const QString local = scratch.filePath("got");
    smbclient(share, {"get " + quoted(path) + ' ' + quoted(local)}, asUser);
    QFile file(local);
    // Whether the get worked is judged only by the local file existing afterwards.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool SambaServer::put(const QString& share, const QString& path, const QByteArray& bytes, bool asUser) const
{
    QTemporaryDir scratch;
    const QString local = scratch.filePath("put");
    QFile file(local);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray output = smbclient(share, {"put " + quoted(local) + ' ' + quoted(path)}, asUser);
    // Any NT_STATUS_ text in the output counts as a failed put.
    return !output.contains("NT_STATUS_");
}

QStringList SambaServer::list(const QString& share, const QString& folder, bool filesOnly, bool asUser) const
{
    // "  Lobby.txt                           A        4  Sat Dec 12 04:44:35 2026"
    static const QRegularExpression entry(
        R"(^  (.+?)\s+([DAHSRN]*)\s+\d+\s+\w{3} \w{3}\s+\d+ \d\d:\d\d:\d\d \d{4}$)");
    const QString pattern = folder.isEmpty() ? QStringLiteral("*") : folder + "\\*";
    const QByteArray output = smbclient(share, {"ls " + quoted(pattern)}, asUser);
    QStringList names;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        const QRegularExpressionMatch match = entry.match(line);
        // Only lines shaped like the example count, giving the name and its attribute letters; the
        // dot entries are skipped.
        if (!match.hasMatch() || match.captured(1) == "." || match.captured(1) == "..")
            continue;
        // A D among the attribute letters marks a folder.
        if (filesOnly && match.captured(2).contains('D'))
            continue;
        names << match.captured(1);
    }
    // Sorted, so results do not depend on the order smbclient lists them in.
    names.sort();
    return names;
}
