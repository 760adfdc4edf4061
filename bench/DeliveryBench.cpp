// How soon a line one room engine posts is seen by another client, on a real Samba server on
// loopback and on a local folder, side by side:
//  - with change notification: the watch's notice runs the reader's poll at once (its 1 s timer
//    stays as the fallback, as in the room screen);
//  - with polling alone: the reader's poll on a 1 s timer at a random phase;
//  - before: a 1 s timer whose every tick reads the whole file and compares it with the last read;
//  - the floors: from the start of the post to the reader's notice (one notification), and the
//    post alone.
// Both clients run in this one process and thread, each with its own connection to the share;
// "seen" is the reader's transcriptChanged (or, before, the read) holding the new line. Posts come
// at random moments, so that the timers' phases do not line up with them.
//   parlo_delivery_bench [posts] [polled-posts] [transcript-KB]
#include "BenchSupport.h"

#include "engine/Room.h"
#include "store/Backends.h"
#include "store/Paths.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

enum class Way { Notified, Polled, Before };

struct Delivery {
    bench::Times seen;
    bench::Times noticed;   // Notified only
    bench::Times postAlone;
    bench::Times afterPost;  // seen, from the end of the post
};

constexpr int pollPeriodMs = 1000;
constexpr int giveUpMs = 3000;

// A timer of `periodMs` that starts at a random point of its period, as the room screen's do.
void startAtRandomPhase(QTimer& timer, int periodMs)
{
    timer.setInterval(periodMs);
    QTimer::singleShot(int(QRandomGenerator::global()->bounded(periodMs)), &timer, [&timer] { timer.start(); });
}

Delivery deliver(Way way, const QString& server, const store::SmbFileSystem::Options& options, int posts)
{
    store::Backends writerBackends;
    writerBackends.setSmbOptionsForTests(options);
    store::Store writerStore(writerBackends);
    engine::Room writer(writerStore);
    writer.setSeat({server, QStringLiteral("Lobby"), QStringLiteral("Ann"), QStringLiteral("ann")});

    store::Backends readerBackends;
    readerBackends.setSmbOptionsForTests(options);
    store::Store readerStore(readerBackends);
    engine::Room reader(readerStore);
    reader.setSeat({server, QStringLiteral("Lobby"), QStringLiteral("Bob"), QStringLiteral("bob")});
    const store::StorePath transcript = store::paths::roomTranscript(server, QStringLiteral("Lobby"));

    Delivery result;
    QEventLoop loop;
    QElapsedTimer sincePost;
    QByteArray awaited;  // the line whose arrival is awaited
    bool noticed = false;
    const auto arrived = [&](const QByteArray& bytes) {
        if (awaited.isEmpty() || !bytes.left(awaited.size() + 200).contains(awaited))
            return;
        result.seen.add(double(sincePost.nsecsElapsed()) / 1e6);
        result.afterPost.add(result.seen.ms.back() - result.postAlone.ms.back());
        awaited.clear();
        loop.quit();
    };

    QTimer timer;
    QByteArray lastRead;
    if (way == Way::Before) {
        lastRead = readerStore.read(transcript);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const QByteArray bytes = readerStore.read(transcript);
            if (bytes != lastRead)
                arrived(bytes);
            lastRead = bytes;
        });
        timer.start(pollPeriodMs);
    } else {
        reader.enter();
        reader.pollTranscript();
        QObject::connect(&reader, &engine::Room::transcriptChanged,
                         [&](const QByteArray& bytes, const auto&) { arrived(bytes); });
        QObject::connect(&timer, &QTimer::timeout, &reader, &engine::Room::pollTranscript);
        startAtRandomPhase(timer, pollPeriodMs);
    }
    if (way == Way::Notified) {
        QObject::connect(&reader, &engine::Room::transcriptNoticed, &reader, [&] {
            if (!awaited.isEmpty() && !noticed) {
                noticed = true;
                result.noticed.add(double(sincePost.nsecsElapsed()) / 1e6);
            }
            reader.pollTranscript();
        });
        reader.watchChanges(readerBackends.reach(server));
        if (!bench::runEventsUntil([&] { return reader.watchingChanges(); }, 20000))
            throw store::StoreError::failed(QStringLiteral("watch"), server, QStringLiteral("no change notification came up"));
    }

    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int i = 0; i < posts; ++i) {
        // A random pause, over a whole period where a timer decides when the line is seen.
        bench::runEventsFor(int(QRandomGenerator::global()->bounded(way == Way::Notified ? 50 : pollPeriodMs)));
        const QString line = QStringLiteral("delivery #%1#").arg(i);
        awaited = line.toUtf8();
        noticed = false;
        sincePost.start();
        writer.post(line);
        result.postAlone.add(double(sincePost.nsecsElapsed()) / 1e6);
        giveUp.start(giveUpMs);
        if (!awaited.isEmpty())
            loop.exec();
        if (!awaited.isEmpty()) {
            ++result.seen.missed;
            awaited.clear();
        }
    }
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int posts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int polledPosts = argc > 2 ? std::max(1, std::atoi(argv[2])) : posts;
    const qsizetype transcriptSize = (argc > 3 ? std::max(1, std::atoi(argv[3])) : 1) * qsizetype(1024);
    bench::useWatchHelper(PARLO_WATCH_HELPER_PATH);
    bench::Samba samba;
    if (!samba.running()) {
        std::fprintf(stderr, "the Samba server did not start\n");
        return 1;
    }
    QTemporaryDir localFolder;

    std::printf("A post by one engine until another engine has it, milliseconds, from the start of the post;\n"
                "%d posts with notification, %d with timers, into a transcript of %lld KB at the start.\n"
                "Both clients in one process and thread, each with its own connection. %s\n\n",
                posts, polledPosts, static_cast<long long>(transcriptSize / 1024), qPrintable(bench::load()));
    const bench::Table table({"where", "what", "posts", "missed", "p50", "p90", "p99", "max", "p50 x floor"});
    try {
        const std::vector<std::pair<QString, QString>> places{{QStringLiteral("share"), bench::Samba::serverPath()},
                                                              {QStringLiteral("local folder"), localFolder.path()}};
        for (const auto& [where, server] : places) {
            const store::SmbFileSystem::Options options{samba.port(), 5000};
            {
                store::Backends backends;
                backends.setSmbOptionsForTests(options);
                store::Store store(backends);
                bench::makeChatFolders(store, server);
                store.write(store::paths::roomTranscript(server, QStringLiteral("Lobby")), bench::transcriptOf(transcriptSize));
            }
            const auto row = [&](const QString& what, const bench::Times& times, double floor) {
                table.row({where, what, QString::number(times.ms.size() + size_t(times.missed)),
                           QString::number(times.missed), bench::number(times.at(0.5)), bench::number(times.at(0.9)),
                           bench::number(times.at(0.99)), bench::number(times.max()),
                           floor > 0 ? bench::number(times.at(0.5) / floor, 1) : QStringLiteral("-")});
            };
            const Delivery notified = deliver(Way::Notified, server, options, posts);
            const double floor = notified.noticed.at(0.5);
            row(QStringLiteral("now, notification: post -> seen"), notified.seen, floor);
            row(QStringLiteral("floor: post -> notice"), notified.noticed, 0);
            row(QStringLiteral("the post alone"), notified.postAlone, 0);
            row(QStringLiteral("now, notification: end of post -> seen"), notified.afterPost, 0);
            row(QStringLiteral("now, polling alone (1 s, random phase): post -> seen"),
                deliver(Way::Polled, server, options, polledPosts).seen, floor);
            row(QStringLiteral("before: 1 s timer, whole file read: post -> seen"),
                deliver(Way::Before, server, options, polledPosts).seen, floor);
        }
    } catch (const store::StoreError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
