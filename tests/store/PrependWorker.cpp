// Puts numbered message lines in front of one room's transcript as fast as it can, the way a busy
// client would. Used by the tests to race processes against each other, to stop them and to kill
// them in the middle of a post.
//   parlo_prepend_worker <server path> <room> <nickname> <count> [stale ms]
// Prints one line per post, as soon as it is known: "ok <n>", "failed <n> <message>", or
// "unknown <n> <message>" for a post that may or may not have been saved.
// A stale time shorter than the program's lets a test wait less for a lock it killed the holder of.
// PARLO_TEST_STOP_AT=<point>:<n> ("lock-checked" or "pending-complete") stops the worker (SIGSTOP)
// the n-th time its writes pass that point (see store/WritePause.h), for a test to resume it.
// PARLO_TEST_IN_PLACE=1 writes a local folder in place, as a mounted share is written.
#include "store/LocalFileSystem.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"
#include "store/WritePause.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include <signal.h>

namespace {

// See PARLO_TEST_STOP_AT above.
void stopAtTheAskedPoint()
{
    const QStringList asked = qEnvironmentVariable("PARLO_TEST_STOP_AT").split(':');
    if (asked.size() != 2)
        return;
    const store::writepause::Point point = asked[0] == "pending-complete" ? store::writepause::Point::PendingComplete
                                                                          : store::writepause::Point::LockChecked;
    const int nth = asked[1].toInt();
    store::writepause::setHook([point, nth, passed = 0](store::writepause::Point reached) mutable {
        if (reached == point && ++passed == nth)
            ::raise(SIGSTOP);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: parlo_prepend_worker <server path> <room> <nickname> <count> [stale ms]\n");
        return 2;
    }
    store::Backends backends = qEnvironmentVariableIntValue("PARLO_TEST_IN_PLACE")
                                   ? store::Backends([](const QString& root) {
                                         return std::make_unique<store::LocalFileSystem>(
                                             root, store::LocalFileSystem::Replacement::InPlace);
                                     })
                                   : store::Backends();
    // A test that races writers on the Samba fixture passes its port down (see SambaFixture.h).
    if (const int port = qEnvironmentVariableIntValue("PARLO_TEST_SMB_PORT"))
        backends.setSmbOptionsForTests({quint16(port), 5000});
    store::Store shared(backends);
    if (args.size() == 6) {
        store::Store::Timing timing;
        timing.lock.staleAfterMs = args[5].toInt();
        timing.lock.giveUpAfterMs = std::max(timing.lock.giveUpAfterMs, 4 * timing.lock.staleAfterMs);
        timing.lock.refreshMs = std::min(timing.lock.refreshMs, timing.lock.staleAfterMs / 5);
        shared.setTiming(timing);
    }
    stopAtTheAskedPoint();
    const int count = args[4].toInt();
    for (int i = 0; i < count; ++i) {
        try {
            store::rooms::addTranscriptLine(shared, args[1], args[2],
                                            store::rooms::messageLine(args[3], QString::number(i)));
            std::printf("ok %d\n", i);
        } catch (const store::StoreError& error) {
            std::printf("%s %d %s\n", error.isUndecided() ? "unknown" : "failed", i, qPrintable(error.message()));
        }
        std::fflush(stdout);
    }
    return 0;
}
