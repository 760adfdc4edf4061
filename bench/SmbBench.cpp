// What one transcript poll (file unchanged, and changed) and one post cost on a real Samba server
// on loopback, for transcripts of several sizes. Starts its own server with
// scripts/samba-fixture.sh and prints a table.
//   parlo_smb_bench [rounds]
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool fixture(const QString& action, const QString& folder)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start("bash", {PARLO_SAMBA_SCRIPT, action, folder});
    script.waitForFinished(60000);
    return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
}

QByteArray transcriptOf(qsizetype size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "Ann -- a line of chat number " + QByteArray::number(line) + "\r\n";
    bytes.truncate(size - 2);
    return bytes + "\r\n";
}

// The median of `rounds` timed runs of `measured`, in milliseconds; `between` runs untimed before each.
double medianMs(int rounds, const std::function<void()>& measured, const std::function<void()>& between = {})
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        if (between)
            between();
        QElapsedTimer timer;
        timer.start();
        measured();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QTemporaryDir folder;
    if (!fixture("start", folder.path())) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    QFile portFile(folder.filePath("port"));
    portFile.open(QIODevice::ReadOnly);
    const quint16 port = quint16(portFile.readAll().trimmed().toUInt());
    QProcess client;
    client.start("smbclient", {"--configfile=" + folder.filePath("client.conf"), "//127.0.0.1/parlo", "-p",
                               QString::number(port), "-N", "-c", "mkdir Chat; mkdir Chat\\Rooms"});
    client.waitForFinished(30000);

    int status = 0;
    try {
        store::Backends backends;
        backends.setSmbOptionsForTests({port, 5000});
        store::Store shared(backends);
        // A second client, with its own connection, changes the file between polls.
        store::Backends otherBackends;
        otherBackends.setSmbOptionsForTests({port, 5000});
        store::Store other(otherBackends);
        const QString server = "127.0.0.1\\parlo";
        const store::StorePath lobby = store::paths::roomTranscript(server, "Lobby");

        std::printf("Samba on loopback, median of %d rounds, milliseconds\n\n", rounds);
        std::printf("| transcript | poll, unchanged | poll, changed | post |\n");
        std::printf("|---:|---:|---:|---:|\n");
        const std::vector<std::pair<const char*, qsizetype>> sizes{
            {"1 KB", 1024}, {"100 KB", 100 * 1024}, {"1 MB", 1024 * 1024}, {"10 MB", 10 * 1024 * 1024}};
        for (const auto& [name, size] : sizes) {
            shared.write(lobby, transcriptOf(size));
            int changes = 0;
            const double unchanged = medianMs(rounds, [&] { shared.poll(lobby); });
            const double changed = medianMs(
                rounds, [&] { shared.poll(lobby); },
                [&] { other.write(lobby, transcriptOf(size - (++changes % 2) * 40)); });
            shared.write(lobby, transcriptOf(size));
            int posts = 0;
            const double post = medianMs(rounds, [&] {
                store::rooms::addTranscriptLine(shared, server, "Lobby",
                                                store::rooms::messageLine("Ann", QString::number(++posts)));
            });
            std::printf("| %s | %.2f | %.2f | %.2f |\n", name, unchanged, changed, post);
        }
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        status = 1;
    }
    fixture("stop", folder.path());
    return status;
}
