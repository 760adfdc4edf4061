// What many idle clients in one room cost the server, and how soon all of them have a new line,
// on a real Samba server on loopback reached through a counting proxy, side by side:
//  - now: room engines as the room screen and the sign-in screen run them: change notification (a
//    watch helper process per watched folder) runs the polls at once; the polls of the transcript,
//    the member list and the global switch, each at a random phase, look at the file's stamp and
//    read it only when it changed (a changed transcript only as far as it is new), and at least
//    every 30 s; while notification works they run every 30 s, else every 1 s, 5 s and 5 s;
//  - before: timers of 1 s, 5 s and 5 s started together, each tick reading the whole file.
// Each client is a process of its own, as on the machines of an office, with its own connection
// to the server (and, now, its own helper processes): this program started again with --client.
// Figures are over the idle window: requests (client frames) and bytes at the proxy, processor
// time of the server's processes and of the clients (with their helpers). Then one more client
// posts a line, and each client's time until it has the line is taken from the start of the post
// (on the machine's monotonic clock, which all processes share), with the processor time the
// server and the clients spent from then until the last one had it: on a machine that runs them
// all, that time bounds how soon the last one can have it.
//   parlo_scale_bench [--seconds N] [--room-kb N] [--clients 10,30,50] [--ways before,now]
//                     [--server-setting "kernel change notify = no"]
#include "BenchSupport.h"

#include "engine/GlobalSwitch.h"
#include "engine/Room.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {

const QString roomName = QStringLiteral("Lobby");
const engine::Room::PollPeriods unwatched = engine::Room::pollPeriods(false);
// What the awaited line holds, so that a client knows it when it comes.
const QByteArray awaitedMark = "scale bench line";

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One client, in its own process: says "ready" once it watches (now) or polls (before), and
// "seen <ns>" once it has the awaited line.
int runClient(quint16 port, int index, bool now)
{
    const QString server = bench::Samba::serverPath();
    store::Backends backends;
    backends.setSmbOptionsForTests({port, 5000});
    store::Store store(backends);
    const store::StorePath transcript = store::paths::roomTranscript(server, roomName);
    const store::StorePath members = store::paths::memberList(server, roomName);
    bool seen = false;
    const auto arrived = [&seen](const QByteArray& newest) {
        if (seen || !newest.contains(awaitedMark))
            return;
        seen = true;
        std::printf("seen %lld\n", static_cast<long long>(monotonicNs()));
        std::fflush(stdout);
    };
    const auto ready = [] {
        std::printf("ready\n");
        std::fflush(stdout);
    };
    QTimer transcriptTimer;
    QTimer membersTimer;
    QTimer globalTimer;
    const std::pair<QTimer*, int> timers[] = {{&transcriptTimer, unwatched.transcriptMs},
                                              {&membersTimer, unwatched.membersMs},
                                              {&globalTimer, engine::GlobalSwitch::checkPeriodMs(false)}};
    engine::Room room(store);
    engine::GlobalSwitch globalSwitch(store);
    QByteArray lastTranscript;  // before: what the last read found
    if (now) {
        room.setSeat({server, roomName, QStringLiteral("User%1").arg(index), QStringLiteral("user%1").arg(index)});
        room.enter();
        QObject::connect(&room, &engine::Room::transcriptChanged,
                         [arrived](const QByteArray& bytes, const store::text::TranscriptChange& change) {
                             arrived(change.headSize > 0 ? change.head(bytes) : bytes.left(4096));
                         });
        QObject::connect(&room, &engine::Room::transcriptNoticed, &room, &engine::Room::pollTranscript);
        QObject::connect(&room, &engine::Room::membersNoticed, &room, &engine::Room::pollMembers);
        QObject::connect(&transcriptTimer, &QTimer::timeout, &room, &engine::Room::pollTranscript);
        QObject::connect(&membersTimer, &QTimer::timeout, &room, &engine::Room::pollMembers);
        // The switch is watched as the program watches it, from its first read on.
        const auto checkSwitch = [&] {
            try {
                globalSwitch.enabledLine(server);
            } catch (const store::StoreError&) {
            }
        };
        globalSwitch.setWatching(true);
        QObject::connect(&globalTimer, &QTimer::timeout, checkSwitch);
        QObject::connect(&globalSwitch, &engine::GlobalSwitch::noticed, checkSwitch);
        QObject::connect(&globalSwitch, &engine::GlobalSwitch::watchingChanged, [&](bool watching) {
            globalTimer.setInterval(engine::GlobalSwitch::checkPeriodMs(watching));
        });
        checkSwitch();
        bool told = false;
        QObject::connect(&room, &engine::Room::watchingChanged, [&](bool watching) {
            const engine::Room::PollPeriods periods = engine::Room::pollPeriods(watching);
            transcriptTimer.setInterval(periods.transcriptMs);
            membersTimer.setInterval(periods.membersMs);
            if (watching && !std::exchange(told, true))
                ready();
        });
        // At a random phase, as the room screen starts its timers.
        for (auto [timer, period] : timers) {
            timer->setInterval(period);
            QTimer::singleShot(int(QRandomGenerator::global()->bounded(period)), timer, [timer] { timer->start(); });
        }
        room.watchChanges(store.reach(server));
    } else {
        lastTranscript = store.read(transcript);
        QObject::connect(&transcriptTimer, &QTimer::timeout, [&] {
            try {
                const QByteArray bytes = store.read(transcript);
                if (bytes != lastTranscript)
                    arrived(bytes.left(4096));
                lastTranscript = bytes;
            } catch (const store::StoreError&) {
                // a file being written: the next tick reads it
            }
        });
        QObject::connect(&membersTimer, &QTimer::timeout, [&] {
            try {
                store.read(members);
            } catch (const store::StoreError&) {
            }
        });
        QObject::connect(&globalTimer, &QTimer::timeout, [&] {
            try {
                store::global::ensure(store, server);
                store::global::enabledLine(store, server);
            } catch (const store::StoreError&) {
            }
        });
        for (auto [timer, period] : timers)
            timer->start(period);
        ready();
    }
    return QCoreApplication::exec();
}

struct Run {
    double seconds = 0;
    bench::Wire wire;
    qint64 serverCpuMs = 0;
    qint64 clientsCpuMs = 0;
    double postMs = 0;
    bench::Times seen;  // from the start of the post
    // Processor time from the start of the post until every client has it (or gave up).
    qint64 deliveryServerCpuMs = 0;
    qint64 deliveryClientsCpuMs = 0;
    int notReady = 0;
};

// A client process, as this one sees it.
struct ClientProcess {
    QProcess process;
    QByteArray output;
    bool ready = false;
    qint64 seenNs = -1;

    void readOutput()
    {
        output += process.readAllStandardOutput();
        for (qsizetype end; (end = output.indexOf('\n')) >= 0; output.remove(0, end + 1)) {
            const QByteArray line = output.left(end);
            if (line == "ready")
                ready = true;
            else if (line.startsWith("seen "))
                seenNs = line.mid(5).toLongLong();
        }
    }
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
        direct.write(store::paths::roomTranscript(server, roomName), bench::transcriptOf(roomSize));
        direct.write(store::paths::memberList(server, roomName), store::rooms::emptyListBytes());
        store::global::ensure(direct, server);
        for (int i = 0; i < clients; ++i)
            store::rooms::addMember(direct, server, roomName,
                                    store::rooms::memberEntry(QStringLiteral("User%1").arg(i), QStringLiteral("user%1").arg(i)));

        std::vector<std::unique_ptr<ClientProcess>> all;
        for (int i = 0; i < clients; ++i) {
            auto client = std::make_unique<ClientProcess>();
            ClientProcess* c = client.get();
            QObject::connect(&c->process, &QProcess::readyReadStandardOutput, [c] { c->readOutput(); });
            c->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            c->process.start(QCoreApplication::applicationFilePath(),
                             {"--client", QString::number(proxy_.port()), QString::number(i), now ? "now" : "before"});
            all.push_back(std::move(client));
        }
        const auto allReady = [&] { return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->ready; }); };
        if (!bench::runEventsUntil(allReady, 120000))
            std::fprintf(stderr, "not every client is ready (watching the share); measuring anyway\n");
        // The first polls read everything once; the idle window starts after them.
        bench::runEventsFor(std::max(2 * unwatched.membersMs, 3000));

        Run result;
        result.notReady = int(std::count_if(all.begin(), all.end(), [](const auto& c) { return !c->ready; }));
        const QList<qint64> serverProcesses = samba_.processIds();
        const QList<qint64> clientProcesses = bench::descendantsOf(getpid());
        const bench::Wire wireBefore = proxy_.wire();
        const qint64 serverBefore = bench::cpuMs(serverProcesses);
        const qint64 clientsBefore = bench::cpuMs(clientProcesses);
        const qint64 windowStart = monotonicNs();
        bench::runEventsFor(idleMs);
        result.seconds = double(monotonicNs() - windowStart) / 1e9;
        result.wire = proxy_.wire() - wireBefore;
        result.serverCpuMs = bench::cpuMs(serverProcesses) - serverBefore;
        result.clientsCpuMs = bench::cpuMs(clientProcesses) - clientsBefore;
        if (qEnvironmentVariableIsSet("PARLO_BENCH_COMMANDS"))
            std::fprintf(stderr, "%d %s clients, idle window: %s\n", clients, now ? "now" : "before",
                         qPrintable(result.wire.commandsPer(1)));

        // One more client posts; each one's time until it has the line.
        const QByteArray awaited = awaitedMark + ' ' + QByteArray::number(QRandomGenerator::global()->generate());
        const qint64 serverAtPost = bench::cpuMs(serverProcesses);
        const qint64 clientsAtPost = bench::cpuMs(clientProcesses);
        const qint64 postStart = monotonicNs();
        store::rooms::addTranscriptLine(direct, server, roomName,
                                        store::rooms::messageLine(QStringLiteral("Poster"), QString::fromLatin1(awaited)));
        result.postMs = double(monotonicNs() - postStart) / 1e6;
        bench::runEventsUntil(
            [&] { return std::all_of(all.begin(), all.end(), [](const auto& c) { return c->seenNs >= 0; }); }, 10000);
        result.deliveryServerCpuMs = bench::cpuMs(serverProcesses) - serverAtPost;
        result.deliveryClientsCpuMs = bench::cpuMs(clientProcesses) - clientsAtPost;
        for (const auto& c : all) {
            if (c->seenNs >= 0)
                result.seen.add(double(c->seenNs - postStart) / 1e6);
            else
                ++result.seen.missed;
            c->process.terminate();
        }
        for (const auto& c : all) {
            if (!c->process.waitForFinished(5000))
                c->process.kill();
        }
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
                       {"ways", "before, now or both.", "list", "before,now"},
                       {"server-setting", "A line for the server's [global] section (\"kernel change notify = no\").",
                        "line"},
                       {"client", "Run as one client: PORT INDEX WAY (the bench starts these itself)."}});
    parser.process(application);
    if (parser.isSet("client")) {
        const QStringList args = parser.positionalArguments();
        if (args.size() != 3)
            return 2;
        return runClient(quint16(args[0].toUInt()), args[1].toInt(), args[2] == QLatin1String("now"));
    }
    const qint64 idleMs = qint64(parser.value("seconds").toDouble() * 1000);
    const qsizetype roomSize = parser.value("room-kb").toLongLong() * 1024;
    const QStringList ways = parser.value("ways").split(',');

    bench::useWatchHelper(PARLO_WATCH_HELPER_PATH);
    const QStringList serverSettings = parser.values("server-setting");
    bench::Samba samba(serverSettings);
    if (!samba.running()) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    bench::CountingProxy proxy(samba.port());
    Scale scale(samba, proxy);

    std::printf("Idle clients, each a process of its own, in one room of %lld KB for %.0f s each run; requests\n"
                "are client frames (round trips); processor time in %% of one core. Server settings: %s. %s\n\n",
                static_cast<long long>(roomSize / 1024), double(idleMs) / 1000,
                serverSettings.isEmpty() ? "Samba's defaults" : qPrintable(serverSettings.join(QStringLiteral("; "))),
                qPrintable(bench::load()));
    const bench::Table table({"clients", "way", "requests/s", "per client", "SMB2 messages/s", "KB/s from server",
                              "KB/s to server", "smbd CPU %", "clients CPU %", "post ms", "seen p50 ms", "seen by all ms",
                              "delivery CPU ms: smbd", "clients", "missed", "not ready"});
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
                           bench::number(r.seen.at(0.5), 1), bench::number(r.seen.max(), 1),
                           QString::number(r.deliveryServerCpuMs), QString::number(r.deliveryClientsCpuMs),
                           QString::number(r.seen.missed), QString::number(r.notReady)});
            }
        }
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("\nAt the end: %s\n", qPrintable(bench::load()));
    return 0;
}
