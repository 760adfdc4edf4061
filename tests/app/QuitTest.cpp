// Quit pressed right after Say It by their access keys, whose clicks come a moment later: Quit's
// click lands while the line is being written. Both lines are written and the process ends.
#include "ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void put(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

TEST(QuitRightAfterSayIt, WritesBothLinesAndTheProcessEnds)
{
    QTemporaryDir store;
    ASSERT_TRUE(QDir(store.path()).mkpath("Chat/Rooms") && QDir(store.path()).mkpath("Chat/Lists"));
    const QString transcript = store.path() + "/Chat/Rooms/Lobby.txt";
    const QString members = store.path() + "/Chat/Lists/Lobby.txt";
    put(transcript, " -- Chatroom created by Bob --");
    put(members, "End of List");

    ProgramProcess sayThenQuit(QStringLiteral(SAY_THEN_QUIT_PROGRAM));
    const ProgramProcess::Outcome outcome =
        sayThenQuit.run({QStringLiteral("-platform"), QStringLiteral("offscreen"), store.path()});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_EQ(bytesOf(transcript), QByteArray(" -- Ann has left this room. --\r\n"
                                              "Ann -- said and gone\r\n"
                                              " -- Ann has joined this room. --\r\n"
                                              " -- Chatroom created by Bob --"))
        << outcome.err.toStdString();
    EXPECT_EQ(bytesOf(members), QByteArray("End of List\r\n"));
}

} // namespace
