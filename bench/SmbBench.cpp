// What one transcript poll costs on a real Samba server on loopback, counted at the wire by a proxy
// between the polling client and the server, for transcripts of several sizes, side by side:
//  - the old way: the whole file read at every poll;
//  - the room engine's poll of a room where nothing happened: a stamp, and a read only when it changed;
//  - the same poll after another client put one line in front;
//  - the floor: one stamp of the file;
//  - one post by the engine, for comparison.
// Starts its own server with scripts/samba-fixture.sh and prints a table.
//   parlo_smb_bench [polls]
#include "BenchSupport.h"

#include "engine/Room.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

struct Measured {
    bench::Times times;
    bench::Wire wire;
    int runs = 0;

    double perRun(qint64 count) const { return double(count) / runs; }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    bench::Samba samba;
    if (!samba.running()) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    bench::CountingProxy proxy(samba.port());

    try {
        // The measured client reaches the server through the proxy; the other client, which
        // changes the file between polls, directly, so that only the measured one is counted.
        store::Backends measuredBackends;
        measuredBackends.setSmbOptionsForTests({proxy.port(), 5000});
        store::Store measured(measuredBackends);
        store::Backends otherBackends;
        otherBackends.setSmbOptionsForTests({samba.port(), 5000});
        store::Store other(otherBackends);
        const QString server = bench::Samba::serverPath();
        bench::makeChatFolders(other, server);
        const store::StorePath lobby = store::paths::roomTranscript(server, QStringLiteral("Lobby"));
        // The connection is made before anything is counted.
        measured.folderExists(store::paths::roomsFolder(server));
        engine::Room room(measured);
        room.setSeat({server, QStringLiteral("Lobby"), QStringLiteral("Bob"), QStringLiteral("bob")});

        const auto measure = [&](const std::function<void()>& work, const std::function<void()>& between = {}) {
            Measured result;
            const bench::Wire before = proxy.wire();
            bench::Wire excluded;
            for (int run = 0; run < polls; ++run) {
                const bench::Wire pause = proxy.wire();
                if (between)
                    between();
                // Whatever `between` caused on the measured connection is not the poll's.
                excluded = excluded + (proxy.wire() - pause);
                QElapsedTimer timer;
                timer.start();
                work();
                result.times.add(double(timer.nsecsElapsed()) / 1e6);
            }
            result.wire = (proxy.wire() - before) - excluded;
            result.runs = polls;
            return result;
        };

        std::printf("Samba on loopback; the polling client reaches it through a counting proxy. Per poll, over %d\n"
                    "polls: the median time, requests (NetBIOS frames from the client, each one round trip;\n"
                    "a compound request is one), SMB2 messages from the client (compound parts counted by\n"
                    "NextCommand), bytes each way and file content read. Only the transcript's poll is shown;\n"
                    "the member list's poll costs the same at its own size. %s\n\n",
                    polls, qPrintable(bench::load()));
        const bench::Table table({"transcript", "per poll", "ms", "requests", "x floor", "SMB2 messages",
                                  "bytes up", "bytes down", "content bytes"});
        QStringList commands;
        const std::vector<std::pair<QString, qsizetype>> sizes{
            {"1 KB", 1 << 10}, {"1 MB", 1 << 20}, {"10 MB", 10 << 20}};
        for (const auto& [name, size] : sizes) {
            other.write(lobby, bench::transcriptOf(size));
            const Measured floor = measure([&] { measured.stamp(lobby); });
            const Measured oldWay = measure([&] { measured.read(lobby); });
            room.enter();
            room.pollTranscript();
            const Measured idle = measure([&] { room.pollTranscript(); });
            int lines = 0;
            const Measured afterLine = measure([&] { room.pollTranscript(); }, [&] {
                store::rooms::addTranscriptLine(other, server, QStringLiteral("Lobby"),
                                                store::rooms::messageLine(QStringLiteral("Ann"), QString::number(++lines)));
            });
            const Measured post = measure([&] { room.post(QStringLiteral("a line of about forty bytes, say")); });
            const auto row = [&](const QString& what, const Measured& m) {
                table.row({name, what, bench::number(m.times.at(0.5)), bench::number(m.perRun(m.wire.framesUp), 1),
                           bench::number(m.perRun(m.wire.framesUp) / floor.perRun(floor.wire.framesUp), 1),
                           bench::number(m.perRun(m.wire.messagesUp), 1), bench::number(m.perRun(m.wire.bytesUp), 0),
                           bench::number(m.perRun(m.wire.bytesDown), 0), bench::number(m.perRun(m.wire.contentDown), 0)});
            };
            row(QStringLiteral("before: whole file read (idle)"), oldWay);
            row(QStringLiteral("now: engine poll, idle"), idle);
            row(QStringLiteral("now: engine poll, one new line"), afterLine);
            row(QStringLiteral("floor: one stamp"), floor);
            row(QStringLiteral("one post (engine)"), post);
            for (const auto& [what, m] : {std::pair{"floor (one stamp)", &floor}, {"engine poll, idle", &idle},
                                          {"engine poll, one new line", &afterLine},
                                          {"before (whole file read)", &oldWay}, {"one post", &post}})
                commands.append(QStringLiteral("- %1, %2: %3").arg(name, QLatin1String(what), m->wire.commandsPer(m->runs)));
        }
        std::printf("\nSMB2 commands per poll or post, from the client:\n%s\n", qPrintable(commands.join('\n')));
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
