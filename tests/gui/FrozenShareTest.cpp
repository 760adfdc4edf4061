// A share that stops answering while a user is in a room: the window keeps working. Its event loop is
// watched by a 10 ms timer that records the longest gap between two of its ticks.
#include "GuiFixture.h"
#include "SambaFixture.h"

#include "ui/Timer.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <iostream>

namespace {

// The longest time the event loop went without running a 10 ms timer.
class StallMeter {
public:
    StallMeter()
    {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longestMs = qMax(longestMs, now - lastMs_);
            lastMs_ = now;
        });
        timer_.start();
    }

    // Measures anew from now on.
    void restart()
    {
        longestMs = 0;
        lastMs_ = clock_.elapsed();
    }

    qint64 longestMs = 0;

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 lastMs_ = 0;
};

class FrozenShareTest : public GuiTest {
protected:
    void SetUp() override
    {
        place_ = shareStore(*samba, "parlo");
        running_ = {.changeNotification = true, .clockedTimers = true, .storeThread = true};
        makeRoom("Lobby", "Ann");
        ann = client("ann");
        ann->start();
        ann->enter("Ann", "Lobby");
        ASSERT_TRUE(ann->chat().isVisible()) << ann->dialogs.texts().join('\n').toStdString();
        // The first polls run before the freeze.
        QTest::qWait(2000);
    }

    void TearDown() override
    {
        // A failed test never leaves the server frozen for the next one.
        thaw();
    }

    void freeze() { samba->signalAll(SIGSTOP); }
    void thaw() { samba->signalAll(SIGCONT); }

    std::unique_ptr<SambaServer> samba = SambaServer::startOwn();
    std::unique_ptr<Client> ann;
};

TEST_F(FrozenShareTest, TheWindowAnswersWhileTheShareIsFrozenAndThePollsResumeAfter)
{
    StallMeter meter;
    freeze();
    // Several ticks of both polls fall into the freeze.
    QTest::qWait(5000);
    ann->chat().Say->setFocus();
    QTest::keyClicks(ann->chat().Say, "still here");
    EXPECT_EQ(ann->chat().Say->text(), "still here");
    QTest::qWait(10000);
    const qint64 frozenStallMs = meter.longestMs;
    const QString frozenStatus = ann->chat().status();
    thaw();
    std::cout << "longest stall of the window while frozen: " << frozenStallMs << " ms" << std::endl;
    // Generous: a loaded machine (or a sanitizer) stalls the loop now and then by itself.
    EXPECT_LT(frozenStallMs, 1000);

    // Back: a line another client wrote is shown without a word more.
    put("Rooms/Lobby.txt", "Bob -- back\r\n" + bytes("Rooms/Lobby.txt"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ann->chat().said().startsWith("Bob -- back\r\n"); }, 30000))
        << ann->chat().said().toStdString();
    // No box held the room up: the status line told it, from whichever look found the share silent
    // first, and tells that it is back.
    EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(frozenStatus.contains("did not answer")) << frozenStatus.toStdString();
    EXPECT_EQ(ann->chat().status(), "The share answers again.");

    // Frozen again, Leave answers at once; the left line and the member's removal follow on the
    // store's thread.
    meter.restart();
    freeze();
    QTest::qWait(1500);
    QElapsedTimer leaving;
    leaving.start();
    ann->chat().Leave->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ann->login().isVisible() && !ann->chat().isVisible(); }, 1000));
    const qint64 leaveMs = leaving.elapsed();
    QTest::qWait(1500);
    // The test's own looks at the share (smbclient) block; the window's stalls are measured before them.
    const qint64 leavingStallMs = meter.longestMs;
    thaw();
    // Each step lands once the server answers, or, where it ran into the freeze and its time ran
    // out, the user is told which file it could not change.
    const auto told = [&](const QString& file) {
        return ann->dialogs.texts().join('\n').contains(file, Qt::CaseInsensitive);
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const bool left = bytes("Rooms/Lobby.txt").startsWith(" -- Ann has left this room. --\r\nBob -- back\r\n") ||
                              told("Rooms\\Lobby.txt");
            const bool removed = bytes("Lists/Lobby.txt") == "End of List\r\n" || told("Lists\\Lobby.txt");
            return left && removed;
        },
        30000))
        << bytes("Rooms/Lobby.txt").toStdString() << bytes("Lists/Lobby.txt").toStdString()
        << ann->dialogs.texts().join('\n').toStdString();

    std::cout << "longest stall of the window while leaving: " << leavingStallMs << " ms; Leave answered in "
              << leaveMs << " ms" << std::endl;
    EXPECT_LT(leavingStallMs, 1000);
}

// The server restarted: an outage of a few seconds. The room tells it in its status line and opens
// no box that would hold it up, keeps trying by itself, says when the share is back and shows what
// was written meanwhile; again at the next restart.
TEST_F(FrozenShareTest, ARestartedServerHoldsNothingUpAndTheRoomCatchesUp)
{
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        samba->stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ann->chat().status().endsWith("Parlo keeps trying."); }, 20000))
            << ann->chat().status().toStdString();
        EXPECT_FALSE(ann->chat().status().contains("name cannot be used")) << ann->chat().status().toStdString();
        ASSERT_TRUE(samba->start());

        const QByteArray line = "Bob -- written while Ann was cut off " + QByteArray::number(restart) + "\r\n";
        put("Rooms/Lobby.txt", line + bytes("Rooms/Lobby.txt"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ann->chat().said().startsWith(QString::fromUtf8(line)); }, 30000))
            << ann->chat().said().left(200).toStdString();
        EXPECT_FALSE(ann->chat().status().contains("keeps trying")) << ann->chat().status().toStdString();
        EXPECT_TRUE(ann->dialogs.shown.isEmpty()) << ann->dialogs.texts().join('\n').toStdString();
    }
}

TEST_F(FrozenShareTest, QuitEndsAtOnceWhileTheShareIsFrozen)
{
    freeze();
    QTest::qWait(1500);
    QElapsedTimer quitting;
    quitting.start();
    ann->chat().CommandButton2->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ann->ended(); }, 1000));
    const qint64 quitMs = quitting.elapsed();
    std::cout << "Quit answered in " << quitMs << " ms" << std::endl;
    EXPECT_LT(quitMs, 1000);
    EXPECT_FALSE(ann->chat().isVisible());
    EXPECT_FALSE(ann->login().isVisible());
    thaw();
    // The steps of leaving still reach the share once it answers.
    QElapsedTimer thawed;
    thawed.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bytes("Lists/Lobby.txt") == "End of List\r\n"; }, 30000))
        << bytes("Lists/Lobby.txt").toStdString() << ann->dialogs.texts().join('\n').toStdString();
    std::cout << "left " << thawed.elapsed() << " ms after the share answered again" << std::endl;
}

} // namespace
