// A share lost in the middle of a session: the operation in flight fails within the timeout with a
// message, nothing stored is damaged, and once the server is back the next operation works.
#include "SambaFixture.h"

#include "store/Paths.h"
#include "store/RoomFiles.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <iostream>
#include <thread>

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

// The server killed at moments spread over a post to a large transcript, and started again: the
// poster was told the truth (saved, not saved, or that it cannot be known), and the next post,
// once the server is back, finds the transcript whole, with the interrupted line at most once.
TEST(LostShareMidWrite, ThePostIsCompletedOrUndoneAndThePosterToldTheTruth)
{
    constexpr int timeoutMs = 1500, moments = 6;
    const std::unique_ptr<SambaServer> samba = SambaServer::startOwn();
    samba->smbclient("parlo", {"mkdir Chat", "mkdir Chat\\Rooms"});
    const QString transcript = samba->shareFolder("parlo") + "/Chat/Rooms/Lobby.txt";
    auto stored = [&] {
        QFile file(transcript);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    QByteArray content = rooms::createdLine("Ann").toUtf8();
    for (int i = 0; content.size() < 4 * 1024 * 1024; ++i)
        content.prepend(rooms::messageLine("Ann", QString("line %1").arg(i, 9, 10, QChar('0'))).toUtf8() + "\r\n");
    {
        QFile file(transcript);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.setPermissions(QFileDevice::Permissions(0x6666));
    }
    Backends backends;
    samba->configure(backends, timeoutMs);
    Store shared(backends);
    shared.setTiming({.readAttempts = 20, .readRetryMs = 25, .lock = {300, 6000, 10, 60}});
    const QString server = samba->serverPath("parlo");

    QElapsedTimer took;
    took.start();
    rooms::addTranscriptLine(shared, server, "Lobby", rooms::messageLine("Ann", "first"));
    const qint64 postMs = took.elapsed();
    content.prepend(rooms::messageLine("Ann", "first").toUtf8() + "\r\n");
    ASSERT_EQ(stored(), content);

    int told[3] = {};  // saved, not saved, unknown
    for (int moment = 0; moment < moments; ++moment) {
        const QString line = rooms::messageLine("Ann", QString("lost %1").arg(moment));
        std::thread killer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(postMs * moment / (moments - 1)));
            samba->signalAll(SIGKILL);
        });
        enum { Saved, NotSaved, Unknown } outcome = Saved;
        try {
            rooms::addTranscriptLine(shared, server, "Lobby", line);
        } catch (const StoreError& error) {
            outcome = error.isUndecided() ? Unknown : NotSaved;
            EXPECT_TRUE(error.message().contains("Lobby.txt", Qt::CaseInsensitive)) << error.message().toStdString();
        }
        killer.join();
        ++told[outcome];
        samba->stop();
        ASSERT_TRUE(samba->start());

        // The server is back, though on a busy machine it may take a moment to answer: a post refused
        // as unreachable wrote nothing and is simply tried again, as a user would.
        const QString next = rooms::messageLine("Bob", QString("back %1").arg(moment));
        for (int attempt = 1;; ++attempt) {
            try {
                rooms::addTranscriptLine(shared, server, "Lobby", next);
                break;
            } catch (const StoreError& error) {
                if (!error.shareUnreachable() || error.isUndecided() || attempt == 20)
                    throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
        }
        const QByteArray now = stored();
        const QByteArray without = next.toUtf8() + "\r\n" + content;
        const QByteArray with = next.toUtf8() + "\r\n" + line.toUtf8() + "\r\n" + content;
        if (outcome == Saved)
            ASSERT_TRUE(now == with) << "moment " << moment << ": a post reported saved is missing or torn";
        else if (outcome == NotSaved)
            ASSERT_TRUE(now == without) << "moment " << moment << ": a post reported failed is there, or torn";
        else
            ASSERT_TRUE(now == with || now == without) << "moment " << moment << ": torn";
        content = now;
    }
    EXPECT_EQ(QDir(samba->shareFolder("parlo") + "/Chat/Rooms").entryList(QDir::Files | QDir::Hidden),
              QStringList{"Lobby.txt"});
    // What the posters were told, for whoever reads the log.
    std::cout << "saved " << told[0] << ", not saved " << told[1] << ", unknown " << told[2] << "\n";
}

INSTANTIATE_TEST_SUITE_P(, LostShareTest,
                         ::testing::Values(Loss{"ServerGone", SIGKILL, "cannot be reached"},
                                           Loss{"ServerSilent", SIGSTOP, "did not answer within 2 seconds"}),
                         [](const ::testing::TestParamInfo<Loss>& info) { return info.param.name; });

} // namespace
