// The access check: once the administrators close the system, a user in a room is taken out of it
// and the program ends. Where the global settings file is watched that happens as soon as the file
// changes; where nothing watches it, at the check every 5 seconds. Nothing here ticks a timer: the
// clients run as the program does.
#include "GuiFixture.h"
#include "SambaFixture.h"

#include "ui/Timer.h"

#include <QTest>

namespace {

enum class Where { Folder, Share };
enum class Notification { On, Off };

class AccessCheckTest : public GuiTest, public ::testing::WithParamInterface<std::tuple<Where, Notification>> {
protected:
    void SetUp() override
    {
        if (std::get<Where>(GetParam()) == Where::Share)
            place_ = shareStore(SambaServer::shared(), "parlo");
        else
            GuiTest::SetUp();
        running_ = {.changeNotification = notified(), .clockedTimers = true, .storeThread = true};
        qputenv("PARLO_WATCH_HELPER", PARLO_WATCH_HELPER_PATH);
    }

    bool notified() const { return std::get<Notification>(GetParam()) == Notification::On; }
};

TEST_P(AccessCheckTest, ClosingTheSystemTakesAUserOutOfTheRoomAtOnceOrAtTheNextCheck)
{
    makeRoom("Lobby", "Ann");
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Lobby");
    ASSERT_TRUE(bob->chat().isVisible()) << bob->dialogs.texts().join('\n').toStdString();
    // While the file is watched the check only stands in for a missed event.
    const int checkMs = notified() ? 30000 : 5000;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob->login().Timer1->interval() == checkMs; }, 20000))
        << bob->login().Timer1->interval();
    if (notified()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return bob->chat().Timer1->interval() == 30000; }, 20000));
    }
    // Settled in the room: its member list shown (unwatched, at once rather than at the next poll).
    if (!notified())
        bob->chat().Timer2->tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob->chat().usersText().contains("Bob (bob)"); }, 20000));

    put("Global.txt", "Closed for the move\r\n\r\n");
    // Well inside the watched check's period; the 5 s check with room to spare on a loaded machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bob->ended(); }, notified() ? 10000 : 20000));
    ASSERT_EQ(bob->dialogs.shown.size(), 1) << bob->dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(bob->dialogs.shown[0].text, "Closed for the move");
    // The steps of leaving finish after the end, as the program gives them time to.
    ASSERT_TRUE(bob->program().services().finishStoreWork(20000));
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith(" -- Bob has left this room. --\r\n"));
    EXPECT_EQ(bytes("Lists/Lobby.txt"), QByteArray("End of List\r\n"));
}

INSTANTIATE_TEST_SUITE_P(, AccessCheckTest,
                         ::testing::Combine(::testing::Values(Where::Folder, Where::Share),
                                            ::testing::Values(Notification::On, Notification::Off)),
                         [](const ::testing::TestParamInfo<std::tuple<Where, Notification>>& info) {
                             return std::string(std::get<Where>(info.param) == Where::Share ? "OnTheShare"
                                                                                              : "OnAFolder") +
                                    (std::get<Notification>(info.param) == Notification::On ? "Watched"
                                                                                              : "Unwatched");
                         });

} // namespace
