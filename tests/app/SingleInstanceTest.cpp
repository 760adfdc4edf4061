#include "ProgramProcess.h"

#include "app/SingleInstance.h"
#include "platform/LoginName.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <signal.h>

namespace {

using Claim = app::SingleInstance::Claim;

// Asks from another thread, as a second program would, while this one answers in its event loop.
bool askToRaiseMeanwhile(const QString& folder, const QString& name, int timeoutMs)
{
    std::future<bool> asked = std::async(std::launch::async, [&] {
        app::SingleInstance other(folder, name);
        return other.askToRaise(timeoutMs);
    });
    while (asked.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return asked.get();
}

TEST(SingleInstance, ALaterCopyFindsTheFirstAndAsksItToTheFront)
{
    QTemporaryDir folder;
    app::SingleInstance first(folder.path(), QStringLiteral("running-ann@pc1"));
    ASSERT_EQ(first.claim(), Claim::Ours);
    QSignalSpy raised(&first, &app::SingleInstance::raiseRequested);

    app::SingleInstance second(folder.path(), QStringLiteral("running-ann@pc1"));
    EXPECT_EQ(second.claim(), Claim::Another);
    EXPECT_TRUE(askToRaiseMeanwhile(folder.path(), QStringLiteral("running-ann@pc1"), 5000));
    EXPECT_EQ(raised.count(), 1);

    // Another user, or the same one on another machine sharing the home folder, runs a copy of their own.
    app::SingleInstance otherUser(folder.path(), QStringLiteral("running-bob@pc1"));
    EXPECT_EQ(otherUser.claim(), Claim::Ours);
    app::SingleInstance otherMachine(folder.path(), QStringLiteral("running-ann@pc2"));
    EXPECT_EQ(otherMachine.claim(), Claim::Ours);
}

TEST(SingleInstance, AskingWhenNoCopyRunsFailsWithinItsTime)
{
    QTemporaryDir folder;
    // A socket left behind by a copy that is gone answers nobody.
    QFile leftover(folder.path() + QStringLiteral("/running-ann@pc1.socket"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    QDeadlineTimer limit(5000);
    EXPECT_FALSE(askToRaiseMeanwhile(folder.path(), QStringLiteral("running-ann@pc1"), 300));
    EXPECT_FALSE(limit.hasExpired());

    app::SingleInstance first(folder.path(), QStringLiteral("running-ann@pc1"));
    EXPECT_EQ(first.claim(), Claim::Ours);
}

TEST(SingleInstance, NoPrivateFolderKeepsNothingApart)
{
    app::SingleInstance instance(QStringLiteral("/nonexistent/parlo"), QStringLiteral("running-ann@pc1"));
    EXPECT_EQ(instance.claim(), Claim::Unavailable);
    EXPECT_FALSE(instance.askToRaise(100));
}

// The built program, as a user starts it twice.
class SecondStart : public ::testing::Test {
protected:
    // Waits until the copy listens; false if it ended first or took too long.
    bool listening(QProcess& copy)
    {
        const QString socket = parlo.privateFolder() + QLatin1Char('/') + app::instanceName(platform::loginName()) + QStringLiteral(".socket");
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(socket)) {
            if (deadline.hasExpired() || copy.waitForFinished(50))
                return false;
        }
        return true;
    }
    // True when the copy still runs after a while.
    static bool staysRunning(QProcess& copy) { return copy.waitForStarted() && !copy.waitForFinished(1500); }

    ProgramProcess parlo;
};

TEST_F(SecondStart, HandsOverToTheRunningCopyUnlessANewOneIsAskedFor)
{
    QProcess& first = parlo.start();
    ASSERT_TRUE(listening(first));

    const ProgramProcess::Outcome second = parlo.run({QStringLiteral("-platform"), QStringLiteral("offscreen")});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess& another = parlo.start({QStringLiteral("--new-instance")});
    EXPECT_TRUE(staysRunning(another));
}

TEST_F(SecondStart, TakesOverFromACopyThatDied)
{
    QProcess& crashed = parlo.start();
    ASSERT_TRUE(listening(crashed));
    ::kill(static_cast<pid_t>(crashed.processId()), SIGKILL);
    ASSERT_TRUE(crashed.waitForFinished(10000));

    QProcess& successor = parlo.start();
    ASSERT_TRUE(staysRunning(successor));
    const ProgramProcess::Outcome later = parlo.run({QStringLiteral("-platform"), QStringLiteral("offscreen")});
    EXPECT_EQ(later.exitCode, 0) << later.err.toStdString();
    EXPECT_EQ(successor.state(), QProcess::Running);
}

} // namespace
