#include "QtPrinters.h"
#include "SampleCharacter.h"
#include "agent/AnimationPlayer.h"

#include <gtest/gtest.h>

using agent::AnimationPlayer;
using character::Mouth;

namespace {

struct PlayerFixture {
    int roll = 99;  // what the player's dice show: 99 takes no branch, and the last of any choice
    std::shared_ptr<character::CharacterData> data =
        std::make_shared<character::CharacterData>(character::testing::sampleCharacter());
    AnimationPlayer player{data, [this](int n) { return roll % n; }};
    QStringList started;

    PlayerFixture()
    {
        player.onAnimationStarted = [this](const QString& name) { started << name; };
    }
    // Where the player stands: "<animation> <frame>".
    QString at() const
    {
        const character::Frame* frame = player.frame();
        if (!frame)
            return "nothing";
        const character::Animation* animation = data->animation(player.animationName());
        return QStringLiteral("%1 %2").arg(player.animationName()).arg(frame - animation->frames.constData());
    }
};

} // namespace

// The sample's animations have three frames of 100, 110 and 120 ms; frame 1 branches to frame 0
// (40 %) and frame 2 (30 %); frames 0 and 1 exit to frame 2.
TEST(AnimationPlayer, ShowsGreetsIdlesSpeaksAndHidesOnTheFilesClock)
{
    PlayerFixture f;
    f.roll = 0;  // the first idle animation; no branch is ever taken (see below)
    f.data->animations[5].frames[1].branches.clear();  // IdleOne walks straight through
    f.player.show();
    f.player.play("Greet");
    EXPECT_TRUE(f.player.visible());
    EXPECT_EQ(f.at(), "Show 0");
    f.player.advance(99);
    EXPECT_EQ(f.at(), "Show 0");
    f.player.advance(1);
    EXPECT_EQ(f.at(), "Show 1");
    f.roll = 99;
    f.player.advance(110 + 119);
    EXPECT_EQ(f.at(), "Show 2");
    f.player.advance(1);
    EXPECT_EQ(f.at(), "Greet 0");
    f.player.advance(330);
    EXPECT_EQ(f.at(), "RestPose 0");  // resting
    EXPECT_EQ(f.player.msUntilChange(), AnimationPlayer::idleAfterMs);

    f.roll = 0;
    f.player.advance(AnimationPlayer::idleAfterMs);
    EXPECT_EQ(f.at(), "IdleOne 0");
    f.roll = 99;
    // Speaking cuts the idle animation short through its exit branch: frame 0 leads to frame 2.
    f.player.startSpeaking();
    EXPECT_EQ(f.at(), "IdleOne 0");
    f.player.advance(100);
    EXPECT_EQ(f.at(), "IdleOne 2");
    f.player.advance(120);
    EXPECT_EQ(f.at(), "Speak 0");
    f.player.advance(330);
    EXPECT_EQ(f.at(), "Speak 2");  // held while the voice speaks
    EXPECT_EQ(f.player.msUntilChange(), -1);
    f.player.setMouth(Mouth::WideOpen2);
    EXPECT_EQ(f.player.mouth(), Mouth::WideOpen2);
    f.player.stopSpeaking();
    EXPECT_EQ(f.player.mouth(), std::nullopt);
    EXPECT_EQ(f.at(), "RestPose 0");

    f.player.hide();
    EXPECT_EQ(f.at(), "Hide 0");
    f.player.advance(330);
    EXPECT_FALSE(f.player.visible());
    EXPECT_EQ(f.player.msUntilChange(), -1);
    EXPECT_EQ(f.started, QStringList({"Show", "Greet", "IdleOne", "Speak", "Hide"}));
}

TEST(AnimationPlayer, BranchesByTheirProbabilities)
{
    struct Case {
        int roll;
        const char* after;
    };
    // From frame 1: below 40 back to frame 0, below 70 to frame 2, else on to frame 2.
    const Case cases[] = {{0, "Greet 0"}, {39, "Greet 0"}, {40, "Greet 2"}, {69, "Greet 2"}, {70, "Greet 2"}};
    for (const Case& c : cases) {
        PlayerFixture f;
        f.player.play("Greet");
        f.player.advance(100);
        ASSERT_EQ(f.at(), "Greet 1");
        f.roll = c.roll;
        f.player.advance(110);
        EXPECT_EQ(f.at(), c.after) << "roll " << c.roll;
    }
}

TEST(AnimationPlayer, AFileWhoseFramesCircleForeverStillLetsTimeAndRequestsThrough)
{
    PlayerFixture f;
    for (character::Frame& frame : f.data->animations[3].frames) {  // Greet: no time, always back to 0
        frame.duration = 0;
        frame.branches = {{0, 100}};
        frame.exitFrame = -1;
    }
    f.roll = 0;
    f.player.play("Greet");
    f.player.advance(1000000);
    EXPECT_EQ(f.player.animationName(), "Greet");
    f.player.hide();
    f.player.advance(10000);
    EXPECT_FALSE(f.player.visible());
}

TEST(AnimationPlayer, SpeaksOnTheRestingFrameWhereTheFileHasNoSpeakingAnimation)
{
    PlayerFixture f;
    f.data->states.removeIf([](const character::State& s) { return s.name == "Speaking"; });
    f.data->animations.removeIf([](const character::Animation& a) { return a.name == "Speak"; });
    f.player.show();
    f.player.advance(330);
    f.player.startSpeaking();
    f.player.setMouth(Mouth::Narrow);
    EXPECT_EQ(f.player.mouth(), Mouth::Narrow);
    EXPECT_EQ(f.at(), "RestPose 0");
    f.player.stopSpeaking();
    EXPECT_EQ(f.player.msUntilChange(), AnimationPlayer::idleAfterMs);
}
