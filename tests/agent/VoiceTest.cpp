#include "agent/Voice.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using agent::SpokenLine;
using agent::Voice;

Voice::Options silent() { return {Voice::Output::SamplesOnly, {}}; }

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(voice.start(&error)) << error.toStdString();
        QObject::connect(&voice, &Voice::spoken, [this](const SpokenLine& line) { lines.push_back(line); });
    }

    bool waitFor(size_t count) { return QTest::qWaitFor([&] { return lines.size() >= count; }, 20000); }

    Voice voice{silent()};
    std::vector<SpokenLine> lines;
};

TEST_F(VoiceTest, SynthesisesAChatLine)
{
    const quint64 ticket = voice.say("Ann -- hello", {});
    ASSERT_TRUE(waitFor(1));
    const SpokenLine& line = lines.front();
    EXPECT_EQ(line.ticket, ticket);
    EXPECT_TRUE(line.problem.isEmpty()) << line.problem.toStdString();
    EXPECT_FALSE(line.played);
    EXPECT_GT(line.sampleRate, 8000);
    // Two words and a name last well over half a second, and nowhere near a minute.
    EXPECT_GT(line.durationMs(), 500);
    EXPECT_LT(line.durationMs(), 5000);
}

TEST_F(VoiceTest, SpeaksLinesInTheOrderGivenWhateverTheirVoice)
{
    const QStringList voices = {"en-us", "", "no-such-voice", "en+f3", "English_(Scotland)"};
    std::vector<quint64> tickets;
    for (const QString& name : voices)
        tickets.push_back(voice.say("Line for " + name, name));
    ASSERT_TRUE(waitFor(size_t(voices.size())));
    for (qsizetype i = 0; i < voices.size(); ++i) {
        SCOPED_TRACE(voices[i].toStdString());
        EXPECT_EQ(lines[size_t(i)].ticket, tickets[size_t(i)]);
        EXPECT_GT(lines[size_t(i)].samples, 0);  // an unknown voice falls back to the default one
    }
}

TEST_F(VoiceTest, KnowsInstalledVoicesByAnyOfTheirNames)
{
    for (const char* name : {"en", "EN-US", "English_(America)", "gmw/en-US", "en-gb-scotland", "en+f3"})
        EXPECT_TRUE(voice.knows(name)) << name;
    for (const char* name : {"", "no-such-voice", "en+no-such-variant", "zz-nowhere"})
        EXPECT_FALSE(voice.knows(name)) << name;
}

TEST_F(VoiceTest, TextIsSpokenAsItStandsNotAsMarkup)
{
    // With markup read, the tag would swallow the words and leave almost nothing to hear.
    voice.say("<audio src=\"file:///etc/passwd\"/> <break time=\"60s\"/>", {});
    voice.say("audio source file etc passwd break time 60 s", {});
    ASSERT_TRUE(waitFor(2));
    EXPECT_GT(lines[0].durationMs(), lines[1].durationMs() / 2);
    EXPECT_LT(lines[0].durationMs(), 20000);
}

TEST_F(VoiceTest, AVoiceThatGoesAwayDropsItsLinesAndHearsNothingMore)
{
    {
        Voice leaving(silent());
        QSignalSpy spoken(&leaving, &Voice::spoken);
        for (int i = 0; i < 20; ++i)
            leaving.say(QStringLiteral("A long line number %1 that nobody will hear to its end.").arg(i), {});
    }
    // The engine goes on for the others, and the lines of the gone voice are not in the way.
    voice.say("still here", {});
    ASSERT_TRUE(waitFor(1));
    EXPECT_GT(lines.front().samples, 0);
}

// Runs in a process of its own: the engine starts once per program.
TEST(VoiceCannotStart, ReportsWhyOnEveryStartAndOnEveryLine)
{
    QTemporaryDir emptyData;
    Voice voice({Voice::Output::SamplesOnly, emptyData.path()});
    QString error;
    EXPECT_FALSE(voice.start(&error));
    EXPECT_TRUE(error.startsWith("The character's voice could not be started: ")) << error.toStdString();
    QString again;
    EXPECT_FALSE(voice.start(&again));
    EXPECT_EQ(again, error);

    QSignalSpy spoken(&voice, &Voice::spoken);
    voice.say("Ann -- hello", {});
    ASSERT_TRUE(spoken.wait(5000));
    const auto line = spoken.front().front().value<SpokenLine>();
    EXPECT_EQ(line.samples, 0);
    EXPECT_EQ(line.problem, error);
}

} // namespace
