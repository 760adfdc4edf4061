// How soon a watcher hears of a write by another client: from the start of the write to the
// watcher's `changed`, on a real Samba server on loopback (the share's change notification,
// through the helper process) and on a local folder (the system's notification), next to the
// floor of one round trip to the share. Starts its own server with scripts/samba-fixture.sh.
//   parlo_watch_bench [writes]
#include "engine/FolderWatch.h"
#include "store/LocalFileSystem.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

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

struct Figures {
    std::vector<double> ms;
    int missed = 0;
};

void printRow(const char* what, Figures figures)
{
    std::sort(figures.ms.begin(), figures.ms.end());
    if (figures.ms.empty()) {
        std::printf("| %s | 0 | %d | - | - | - |\n", what, figures.missed);
        return;
    }
    const auto at = [&](double share) { return figures.ms[std::min(figures.ms.size() - 1, size_t(share * figures.ms.size()))]; };
    std::printf("| %s | %zu | %d | %.2f | %.2f | %.2f |\n", what, figures.ms.size(), figures.missed, at(0.5), at(0.9),
                figures.ms.back());
}

// Each write waits for its own `changed` (up to a second) before the next one.
Figures latency(engine::FolderWatch& watch, int writes, const std::function<void(int)>& write)
{
    Figures figures;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer sinceWrite;
    bool waiting = false;
    const auto connection = QObject::connect(&watch, &engine::FolderWatch::changed, &loop, [&] {
        if (!waiting)
            return;
        figures.ms.push_back(double(sinceWrite.nsecsElapsed()) / 1e6);
        waiting = false;
        loop.quit();
    });
    for (int i = 0; i < writes; ++i) {
        // Late events of the last write are let through first.
        QDeadlineTimer settle(5);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        waiting = true;
        sinceWrite.start();
        write(i);
        giveUp.start(1000);
        if (waiting)
            loop.exec();
        if (waiting) {
            ++figures.missed;
            waiting = false;
        }
    }
    QObject::disconnect(connection);
    return figures;
}

bool waitUntilWatching(engine::FolderWatch& watch)
{
    QDeadlineTimer deadline(20000);
    while (!watch.watching() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return watch.watching();
}

QByteArray lineNumber(int i) { return "Ann -- line " + QByteArray::number(i) + "\r\n"; }

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int writes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    if (qEnvironmentVariableIsEmpty("PARLO_WATCH_HELPER"))
        qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH);
    QTemporaryDir folder;
    if (!fixture("start", folder.path())) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    QFile portFile(folder.filePath("port"));
    portFile.open(QIODevice::ReadOnly);
    const quint16 port = quint16(portFile.readAll().trimmed().toUInt());

    int status = 0;
    try {
        const store::SmbFileSystem::Options options{port, 5000};
        const QString rooms = QStringLiteral("\\Chat\\Rooms");
        const QString lobby = rooms + "\\Lobby.txt";

        store::Backends watcherBackends;
        watcherBackends.setSmbOptionsForTests(options);
        store::Backends writerBackends;
        writerBackends.setSmbOptionsForTests(options);
        const QString server = QStringLiteral("127.0.0.1\\parlo");
        store::FileSystem& share = writerBackends.forServerPath(server);
        share.createFolder("\\Chat");
        share.createFolder(rooms);
        share.replace(lobby, lineNumber(0));

        QTemporaryDir localRoot;
        store::LocalFileSystem local(localRoot.path());
        local.createFolder("\\Chat");
        local.createFolder(rooms);
        local.replace(lobby, lineNumber(0));

        std::printf("%d writes of about 20 bytes each, from the start of the write by another client to the\n"
                    "watcher's signal, milliseconds (the write itself included)\n\n",
                    writes);
        std::printf("| what | writes | missed | p50 | p90 | max |\n|---|---:|---:|---:|---:|---:|\n");
        {
            engine::FolderWatch watch(watcherBackends.reach(server), {rooms});
            if (!waitUntilWatching(watch))
                throw store::StoreError::failed("watch", server, "the helper never watched the share");
            printRow("share: write -> changed (change notification)",
                     latency(watch, writes, [&](int i) { share.replace(lobby, lineNumber(i)); }));
        }
        {
            engine::FolderWatch watch(watcherBackends.reach(localRoot.path()), {rooms});
            printRow("local folder: write -> changed (file notification)",
                     latency(watch, writes, [&](int i) { local.replace(lobby, lineNumber(i)); }));
        }
        Figures shareWrite;
        Figures localWrite;
        Figures stat;
        const auto timed = [](Figures& figures, const std::function<void()>& work) {
            QElapsedTimer timer;
            timer.start();
            work();
            figures.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        };
        for (int i = 0; i < writes; ++i) {
            timed(shareWrite, [&] { share.replace(lobby, lineNumber(i)); });
            timed(localWrite, [&] { local.replace(lobby, lineNumber(i)); });
            timed(stat, [&] { share.stamp(lobby); });
        }
        printRow("share: the write alone", shareWrite);
        printRow("local folder: the write alone", localWrite);
        printRow("share: one stamp (stat round trip, the floor)", stat);
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        status = 1;
    }
    fixture("stop", folder.path());
    return status;
}
