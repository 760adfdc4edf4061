// What posts in other rooms cost a client in one room of a store with many rooms, on a local
// folder: the kernel watches its watch holds, how often those posts make it look at its own room,
// and the processor time it spends on their events (this thread only; the writer is not counted).
//   parlo_rooms_bench [rooms ...]        (default: 100 1000 10000)
#include "BenchSupport.h"

#include "engine/Room.h"
#include "platform/FolderNotification.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// Fills a temporary folder with a transcript and a member list for each of the given number of
// rooms, seats one room engine in the first room and counts the kernel watches its watchChanges
// call adds. Another store then adds lines to the other rooms, one per post. After each post,
// events run for 20 ms, and every notice the engine raises is counted and answered with its poll.
// main prints one table row per room count.
constexpr int posts = 50;

// Processor time of the calling thread in milliseconds; for example 2 s and 500000 ns give 2000.5.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString roomName(int i) { return QStringLiteral("Room%1").arg(i); }

void measure(int rooms, const bench::Table& table)
{
    QTemporaryDir folder;
    const QString server = folder.path();
    store::Backends backends;
    store::Store store(backends);
    store::Backends otherBackends;
    store::Store other(otherBackends);
    bench::makeChatFolders(other, server);
    for (int i = 0; i < rooms; ++i) {
        for (const store::StorePath& path :
             {store::paths::roomTranscript(server, roomName(i)), store::paths::memberList(server, roomName(i))}) {
            // The relative path's backslashes become slashes before it is joined to the folder
            // path.
            QFile file(server + QString(path.relative).replace('\\', '/'));
            if (!file.open(QIODevice::WriteOnly) || file.write(store::rooms::emptyListBytes()) < 0)
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        }
    }
    engine::Room room(store);
    room.setSeat({server, roomName(0), QStringLiteral("Bob"), QStringLiteral("bob")});
    room.enter();
    int noticed = 0;
    QObject::connect(&room, &engine::Room::transcriptNoticed, [&] {
        ++noticed;
        room.pollTranscript();
    });
    QObject::connect(&room, &engine::Room::membersNoticed, [&] {
        ++noticed;
        room.pollMembers();
    });
    // Taken as a difference, so that watches held before this call are not counted as this room's.
    const int watchesBefore = platform::FolderNotification::watchesHeld();
    room.watchChanges(store.reach(server));
    const int watches = platform::FolderNotification::watchesHeld() - watchesBefore;
    // Lets events raised by setting up run out before counting starts.
    bench::runEventsFor(100);

    // Notices from setup are dropped, so only the posts' own notices are counted.
    noticed = 0;
    double cpuMs = 0;
    for (int i = 0; i < posts; ++i) {
        // Posts cycle over rooms 1 to rooms-1 and never reach room 0; with 2 rooms, every post
        // goes to Room1.
        store::rooms::addTranscriptLine(other, server, roomName(1 + i % (rooms - 1)),
                                        store::rooms::messageLine(QStringLiteral("Ann"), QStringLiteral("hi")));
        // Only the event processing is timed, not the other store's write.
        const double before = threadCpuMs();
        bench::runEventsFor(20);
        cpuMs += threadCpuMs() - before;
    }
    table.row({QString::number(rooms), QString::number(watches), bench::number(double(noticed) / posts),
               bench::number(cpuMs / posts, 3)});
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {100, 1000, 10000};
    std::printf("Posts in other rooms, as one client in a room of a local store sees them (%d posts; %s)\n\n", posts,
                qPrintable(bench::load()));
    const bench::Table table({"rooms", "kernel watches", "looks at its room per post", "CPU ms per post"});
    for (int rooms : counts) {
        // With fewer than 2 rooms, rooms - 1 would be zero in measure's modulo, so such counts are
        // skipped; a non-numeric argument becomes 0 and is skipped too.
        if (rooms >= 2)
            measure(rooms, table);
    }
    return 0;
}
