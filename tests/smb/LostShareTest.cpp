// A share lost in the middle of a session: the operation in flight fails within the timeout with a
// message, nothing stored is damaged, and once the server is back the next operation works.
#include "SambaFixture.h"

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <signal.h>

using namespace store;

namespace {

struct Loss {
    const char* name;
    int signal;          // SIGKILL: the server is gone; SIGSTOP: it no longer answers
    const char* reason;  // what the message says
};

void PrintTo(const Loss& loss, std::ostream* out)
{
    *out << loss.name;
}

class LostShareTest : public ::testing::TestWithParam<Loss> {};

TEST_P(LostShareTest, TheOperationInFlightFailsAndTheFilesStayWhole)
{
    constexpr int timeoutMs = 1500;
    const std::unique_ptr<SambaServer> samba = SambaServer::startOwn();
    samba->smbclient("parlo", {"mkdir Chat", "mkdir Chat\\Rooms", "mkdir Chat\\Lists"});
    Backends backends;
    samba->configure(backends, timeoutMs);
    Store shared(backends);
    const QString server = samba->serverPath("parlo");
    ASSERT_TRUE(rooms::createRoom(shared, server, "Lobby", "Ann", {}));
    rooms::addTranscriptLine(shared, server, "Lobby", rooms::messageLine("Ann", "hello"));
    const auto before = samba->get("parlo", "Chat\\Rooms\\Lobby.txt");
    ASSERT_TRUE(before);

    samba->signalAll(GetParam().signal);
    QElapsedTimer took;
    took.start();
    QString message;
    try {
        rooms::addTranscriptLine(shared, server, "Lobby", rooms::messageLine("Ann", "lost"));
    } catch (const StoreError& error) {
        message = error.message();
    }
    // Bounded by the timeout (a few requests' worth at most), never a hang.
    EXPECT_LT(took.elapsed(), 4 * timeoutMs);
    // The file it failed on: the transcript, or the lock that guards it.
    EXPECT_TRUE(message.contains("Lobby.txt", Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().reason)) << message.toStdString();

    samba->signalAll(SIGKILL);
    samba->stop();
    ASSERT_TRUE(samba->start());
    EXPECT_EQ(samba->get("parlo", "Chat\\Rooms\\Lobby.txt"), before);
    EXPECT_EQ(shared.read(paths::roomTranscript(server, "Lobby")), *before);
    rooms::addTranscriptLine(shared, server, "Lobby", rooms::messageLine("Ann", "back"));
    EXPECT_EQ(samba->get("parlo", "Chat\\Rooms\\Lobby.txt"), "Ann -- back\r\n" + *before);
    EXPECT_EQ(samba->list("parlo", "Chat\\Rooms", true), QStringList{"Lobby.txt"});  // no lock left
}

INSTANTIATE_TEST_SUITE_P(, LostShareTest,
                         ::testing::Values(Loss{"ServerGone", SIGKILL, "cannot be reached"},
                                           Loss{"ServerSilent", SIGSTOP, "did not answer within 2 seconds"}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

} // namespace
