// What many idle clients in one room cost the server, and how soon all of them have a new line,
// on a real Samba server on loopback reached through a counting proxy, side by side:
//  - now: room engines as the room screen runs them: change notification (a watch helper process
//    per watched folder) runs the polls at once; the transcript's poll every 1 s and the member
//    list's every 5 s, each at a random phase, look at the file's stamp and read it only when it
//    changed;
//  - before: the same timers started together, each tick reading the whole file.
// All clients run in this one process and thread, each with its own Backends and Store, so its
// own connection to the server (and, now, its own helper processes). Figures are over the idle
// window: requests (client frames) and bytes at the proxy, processor time of the server's
// processes and of the clients (this process without the proxy's thread, and its helper
// processes). Then one more client posts a line, and each client's time until it has the line is
// taken from the start of the post.
//   parlo_scale_bench [--seconds N] [--room-kb N] [--clients 10,30,50] [--ways before,now]
#include "BenchSupport.h"

#include "engine/Room.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

const QString roomName = QStringLiteral("Lobby");
constexpr int transcriptPeriodMs = 1000;
constexpr int membersPeriodMs = 5000;

// One client: its own connection, its timers, and when it had the awaited line.
struct Client {
    store::Backends backends;
    std::unique_ptr<store::Store> store;
    std::unique_ptr<engine::Room> room;
    QTimer transcriptTimer;
    QTimer membersTimer;
    QByteArray lastTranscript;  // before: what the last read found
    double seenMs = -1;
};

struct Run {
    double seconds = 0;
    bench::Wire wire;
    qint64 serverCpuMs = 0;
    qint64 clientsCpuMs = 0;
    double postMs = 0;
    bench::Times seen;  // from the start of the post
};

class Scale {
public:
    Scale(bench::Samba& samba, bench::CountingProxy& proxy) : samba_(samba), proxy_(proxy) {}

    Run run(int clients, bool now, qint64 idleMs, qsizetype roomSize)
    {
        const QString server = bench::Samba::serverPath();
        store::Backends directBackends;
        directBackends.setSmbOptionsForTests({samba_.port(), 5000});
        store::Store direct(directBackends);
        bench::makeChatFolders(direct, server);
        const store::StorePath transcript = store::paths::roomTranscript(server, roomName);
        const store::StorePath members = store::paths::memberList(server, roomName);
        direct.write(transcript, bench::transcriptOf(roomSize));
        direct.write(members, store::rooms::emptyListBytes());
        for (int i = 0; i < clients; ++i)
            store::rooms::addMember(direct, server, roomName,
                                    store::rooms::memberEntry(QStringLiteral("User%1").arg(i), QStringLiteral("user%1").arg(i)));

        QByteArray awaited;
        QElapsedTimer sincePost;
        std::vector<std::unique_ptr<Client>> all;
        for (int i = 0; i < clients; ++i) {
            auto client = std::make_unique<Client>();
            Client& c = *client;
            c.backends.setSmbOptionsForTests({proxy_.port(), 5000});
            c.store = std::make_unique<store::Store>(c.backends);
            const auto arrived = [&c, &awaited, &sincePost](const QByteArray& bytes) {
                if (c.seenMs < 0 && !awaited.isEmpty() && bytes.left(awaited.size() + 200).contains(awaited))
                    c.seenMs = double(sincePost.nsecsElapsed()) / 1e6;
            };
            if (now) {
                c.room = std::make_unique<engine::Room>(*c.store);
                engine::Room& room = *c.room;
                room.setSeat({server, roomName, QStringLiteral("User%1").arg(i), QStringLiteral("user%1").arg(i)});
                room.enter();
                QObject::connect(&room, &engine::Room::transcriptChanged,
                                 [arrived](const QByteArray& bytes, const auto&) { arrived(bytes); });
                QObject::connect(&room, &engine::Room::transcriptNoticed, &room, &engine::Room::pollTranscript);
                QObject::connect(&room, &engine::Room::membersNoticed, &room, &engine::Room::pollMembers);
                QObject::connect(&c.transcriptTimer, &QTimer::timeout, &room, &engine::Room::pollTranscript);
                QObject::connect(&c.membersTimer, &QTimer::timeout, &room, &engine::Room::pollMembers);
                room.watchChanges(c.backends.reach(server));
                for (auto [timer, period] : {std::pair{&c.transcriptTimer, transcriptPeriodMs}, {&c.membersTimer, membersPeriodMs}}) {
                    timer->setInterval(period);
                    QTimer::singleShot(int(QRandomGenerator::global()->bounded(period)), timer, [timer] { timer->start(); });
                }
            } else {
                c.lastTranscript = c.store->read(transcript);
                QObject::connect(&c.transcriptTimer, &QTimer::timeout, [&c, transcript, arrived] {
                    try {
                        const QByteArray bytes = c.store->read(transcript);
                        if (bytes != c.lastTranscript)
                            arrived(bytes);
                        c.lastTranscript = bytes;
                    } catch (const store::StoreError&) {
                        // a file being written: the next tick reads it
                    }
                });
                QObject::connect(&c.membersTimer, &QTimer::timeout, [&c, members] {
                    try {
                        c.store->read(members);
                    } catch (const store::StoreError&) {
                    }
                });
            }
            all.push_back(std::move(client));
        }
        if (!now)
            for (const auto& c : all) {
                c->transcriptTimer.start(transcriptPeriodMs);
                c->membersTimer.start(membersPeriodMs);
            }
        if (now) {
            const auto allWatching = [&] {
                return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->room->watchingChanges(); });
            };
            if (!bench::runEventsUntil(allWatching, 120000))
                std::fprintf(stderr, "not every client watches the share; measuring anyway\n");
        }
        // The first polls read everything once; the idle window starts after them.
        bench::runEventsFor(std::max(2 * membersPeriodMs, 3000));

        Run result;
        const QList<qint64> serverProcesses = samba_.processIds();
        const QList<qint64> helpers = bench::descendantsOf(getpid());
        const auto clientsCpu = [&] {
            return bench::cpuMs({getpid()}) - bench::threadCpuMs(proxy_.threadId()) + bench::cpuMs(helpers);
        };
        const bench::Wire wireBefore = proxy_.wire();
        const qint64 serverBefore = bench::cpuMs(serverProcesses);
        const qint64 clientsBefore = clientsCpu();
        QElapsedTimer window;
        window.start();
        bench::runEventsFor(idleMs);
        result.seconds = double(window.elapsed()) / 1000;
        result.wire = proxy_.wire() - wireBefore;
        result.serverCpuMs = bench::cpuMs(serverProcesses) - serverBefore;
        result.clientsCpuMs = clientsCpu() - clientsBefore;

        // One more client posts; each one's time until it has the line.
        awaited = "scale bench line " + QByteArray::number(QRandomGenerator::global()->generate());
        sincePost.start();
        store::rooms::addTranscriptLine(direct, server, roomName,
                                        store::rooms::messageLine(QStringLiteral("Poster"), QString::fromLatin1(awaited)));
        result.postMs = double(sincePost.nsecsElapsed()) / 1e6;
        bench::runEventsUntil(
            [&] { return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->seenMs >= 0; }); }, 10000);
        for (const auto& c : all) {
            if (c->seenMs >= 0)
                result.seen.add(c->seenMs);
            else
                ++result.seen.missed;
        }
        awaited.clear();
        all.clear();
        bench::runEventsFor(500);
        return result;
    }

private:
    bench::Samba& samba_;
    bench::CountingProxy& proxy_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({{"seconds", "Length of the idle window.", "N", "30"},
                       {"room-kb", "Size of the room's transcript.", "N", "1024"},
                       {"clients", "Numbers of clients, one run each.", "list", "10,30,50"},
                       {"ways", "before, now or both.", "list", "before,now"}});
    parser.process(application);
    const qint64 idleMs = qint64(parser.value("seconds").toDouble() * 1000);
    const qsizetype roomSize = parser.value("room-kb").toLongLong() * 1024;
    const QStringList ways = parser.value("ways").split(',');

    bench::useWatchHelper(PARLO_WATCH_HELPER_PATH);
    bench::Samba samba;
    if (!samba.running()) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    bench::CountingProxy proxy(samba.port());
    Scale scale(samba, proxy);

    std::printf("Idle clients in one room of %lld KB for %.0f s each run; requests are client frames (round\n"
                "trips); processor time in %% of one core. %s\n\n",
                static_cast<long long>(roomSize / 1024), double(idleMs) / 1000, qPrintable(bench::load()));
    const bench::Table table({"clients", "way", "requests/s", "per client", "SMB2 messages/s", "KB/s from server",
                              "KB/s to server", "smbd CPU %", "clients CPU %", "post ms", "seen p50 ms", "seen by all ms",
                              "missed"});
    try {
        for (const QString& count : parser.value("clients").split(',')) {
            const int clients = count.toInt();
            for (const QString& way : ways) {
                const bool now = way == QLatin1String("now");
                const Run r = scale.run(clients, now, idleMs, roomSize);
                const double ms = r.seconds * 1000;
                table.row({QString::number(clients), way, bench::number(double(r.wire.framesUp) / r.seconds, 1),
                           bench::number(double(r.wire.framesUp) / r.seconds / clients),
                           bench::number(double(r.wire.messagesUp) / r.seconds, 1),
                           bench::number(double(r.wire.bytesDown) / 1024 / r.seconds, 1),
                           bench::number(double(r.wire.bytesUp) / 1024 / r.seconds, 1),
                           bench::number(100 * double(r.serverCpuMs) / ms, 1),
                           bench::number(100 * double(r.clientsCpuMs) / ms, 1), bench::number(r.postMs, 1),
                           bench::number(r.seen.at(0.5), 1),
                           bench::number(r.seen.max(), 1), QString::number(r.seen.missed)});
            }
        }
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("\nAt the end: %s\n", qPrintable(bench::load()));
    return 0;
}
