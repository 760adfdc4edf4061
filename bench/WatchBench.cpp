// How soon a watcher hears of a write by another client: from the start of the write to the
// watcher's `changed`, on a real Samba server on loopback (the share's change notification,
// through the helper process) and on a local folder (the system's notification), next to the
// floor of one round trip to the share. Starts its own server with scripts/samba-fixture.sh.
//   parlo_watch_bench [writes]
#include "BenchSupport.h"

#include "engine/FolderWatch.h"
#include "store/LocalFileSystem.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Each write waits for its own `changed` (up to a second) before the next one.
bench::Times latency(engine::FolderWatch& watch, int writes, const std::function<void(int)>& write)
{
    bench::Times figures;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    QElapsedTimer sinceWrite;
    bool waiting = false;
    const auto connection = QObject::connect(&watch, &engine::FolderWatch::changed, &loop, [&] {
        if (!waiting)
            return;
        figures.add(double(sinceWrite.nsecsElapsed()) / 1e6);
        waiting = false;
        loop.quit();
    });
    for (int i = 0; i < writes; ++i) {
        // Late events of the last write are let through first.
        bench::runEventsFor(5);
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

QByteArray lineNumber(int i) { return "Ann -- line " + QByteArray::number(i) + "\r\n"; }

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int writes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    bench::useWatchHelper(PARLO_WATCH_HELPER_PATH);
    bench::Samba samba;
    if (!samba.running()) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    const quint16 port = samba.port();

    try {
        const store::SmbFileSystem::Options options{port, 5000};
        const QString rooms = QStringLiteral("\\Chat\\Rooms");
        const QString lobby = rooms + "\\Lobby.txt";

        store::Backends watcherBackends;
        watcherBackends.setSmbOptionsForTests(options);
        store::Backends writerBackends;
        writerBackends.setSmbOptionsForTests(options);
        const QString server = bench::Samba::serverPath();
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
                    "watcher's signal, milliseconds (the write itself included). %s\n\n",
                    writes, qPrintable(bench::load()));
        const bench::Table table({"what", "writes", "missed", "p50", "p90", "max"});
        const auto printRow = [&](const QString& what, const bench::Times& times) {
            table.row({what, QString::number(times.ms.size()), QString::number(times.missed),
                       bench::number(times.at(0.5)), bench::number(times.at(0.9)), bench::number(times.max())});
        };
        {
            engine::FolderWatch watch(watcherBackends.reach(server), {rooms});
            if (!bench::runEventsUntil([&] { return watch.watching(); }, 20000))
                throw store::StoreError::failed("watch", server, "the helper never watched the share");
            printRow("share: write -> changed (change notification)",
                     latency(watch, writes, [&](int i) { share.replace(lobby, lineNumber(i)); }));
        }
        {
            engine::FolderWatch watch(watcherBackends.reach(localRoot.path()), {rooms});
            printRow("local folder: write -> changed (file notification)",
                     latency(watch, writes, [&](int i) { local.replace(lobby, lineNumber(i)); }));
        }
        bench::Times shareWrite;
        bench::Times localWrite;
        bench::Times stat;
        const auto timed = [](bench::Times& figures, const std::function<void()>& work) {
            QElapsedTimer timer;
            timer.start();
            work();
            figures.add(double(timer.nsecsElapsed()) / 1e6);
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
        return 1;
    }
    return 0;
}
