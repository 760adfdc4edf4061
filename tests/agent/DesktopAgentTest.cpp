#include "agent/DesktopAgent.h"
#include "QtPrinters.h"
#include "SampleCharacter.h"
#include "character/CharacterWriter.h"
#include "fakes/RecordingAgent.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using agent::DesktopAgent;
using agent::DesktopCharacter;
using agent::SpokenLine;
using agent::Voice;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class DesktopAgentTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString pip() { return write("Pip.acs", "[Parlo Character]\nName=Pip the parrot\nVoice=en-us\nBody=#2f9e62\n"); }
    QString binary(const QString& name = "Lottie.acs")
    {
        return write(name, character::CharacterWriter::write(character::testing::sampleCharacter()));
    }

    QTemporaryDir folder;
    DesktopAgent agent{{Voice::Output::SamplesOnly, {}}};
};

// The room's welcome: the character shows up, says its line, and only then moves.
TEST_F(DesktopAgentTest, RequestsRunInOrderAndSpeakReturnsAtOnce)
{
    QString error;
    agent.setConnected(true);
    ASSERT_TRUE(agent.Load("Merlin", pip(), &error)) << error.toStdString();
    DesktopCharacter* character = agent.character("Merlin");
    ASSERT_EQ(agent.Characters("Merlin"), character);
    agent::CharacterWindow* window = character->window();
    const QPoint start = window->pos();
    ASSERT_NE(start, QPoint(320, 96));

    QStringList done;
    std::vector<SpokenLine> spoken;
    QPoint placeWhenSpoken;
    QObject::connect(character, &DesktopCharacter::requestDone, [&](const QString& request) {
        done << request;
        if (request.startsWith("speak"))
            placeWhenSpoken = window->pos();
    });
    QObject::connect(character, &DesktopCharacter::lineSpoken, [&](const SpokenLine& line) { spoken.push_back(line); });

    character->Show();
    character->Speak("Ann -- hello");
    const qint64 speakReturned = nowMs();
    character->MoveTo(320, 96);
    EXPECT_FALSE(window->isVisible());  // nothing happens inside the calls themselves

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->balloonText() == "Ann -- hello"; }, 5000));
    // What a screen reader reads of the character: the words in its balloon.
    EXPECT_EQ(window->accessibleDescription(), "Ann -- hello");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->talking());
    EXPECT_EQ(window->pos(), start);

    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 3; }, 20000)) << done.join(" | ").toStdString();
    EXPECT_EQ(done, QStringList({"show", "speak: Ann -- hello", "move: 320,96"}));
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_GT(spoken.front().samples, 0);
    EXPECT_LT(speakReturned, spoken.front().finishedAt);
    EXPECT_EQ(placeWhenSpoken, start);
    EXPECT_EQ(window->pos(), QPoint(320, 96));
    EXPECT_FALSE(window->talking());
    EXPECT_EQ(window->balloonText(), "Ann -- hello");  // left up a while to be read
}

TEST_F(DesktopAgentTest, TheWindowIsASmallFramelessCharacterOnTopNamedAfterItsFile)
{
    const QStringList names = {"Pip.acs", "Grumpy old wizard.ACS", "two.dots.acs"};
    const QStringList shown = {"Pip", "Grumpy old wizard", "two.dots"};
    for (int i = 0; i < names.size(); ++i) {
        QString error;
        const QString path = i == 0 ? write(names[i], "[Parlo Character]\nName=Pip the parrot\n") : binary(names[i]);
        ASSERT_TRUE(agent.Load("Merlin", path, &error)) << error.toStdString();
        const agent::CharacterWindow* window = agent.character("Merlin")->window();
        EXPECT_EQ(window->name(), shown[i]);
        EXPECT_EQ(window->accessibleName(), shown[i]);
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_LE(window->width(), 400);
    }
}

TEST_F(DesktopAgentTest, LoadingAgainOrUnloadingTakesTheOldCharacterAwaySafely)
{
    QString error;
    ASSERT_TRUE(agent.Load("Merlin", pip(), &error));
    agent::Character* first = agent.Characters("Merlin");
    QPointer<agent::CharacterWindow> firstWindow = agent.character("Merlin")->window();
    first->Show();
    first->Speak("a line the first one never finishes saying");

    ASSERT_TRUE(agent.Load("Merlin", pip(), &error));
    agent::Character* second = agent.Characters("Merlin");
    EXPECT_NE(second, first);
    EXPECT_TRUE(firstWindow.isNull());

    agent.Unload("Merlin");
    agent.Unload("Merlin");  // twice is harmless
    EXPECT_EQ(agent.Characters("Merlin"), nullptr);
    // A reference kept from before the unload does nothing, and does not crash.
    first->Speak("hello?");
    second->Show();
    second->MoveTo(1, 2);
    QTest::qWait(50);
}

TEST_F(DesktopAgentTest, FilesThatCannotBeReadAreReportedAndLeaveNoCharacter)
{
    QString error;
    ASSERT_TRUE(agent.Load("Merlin", pip(), &error));
    QDir(folder.path()).mkdir("Folder.acs");
    const QByteArray whole = character::CharacterWriter::write(character::testing::sampleCharacter());
    const QString cut = write("Cut.acs", whole.left(whole.size() / 2));
    for (const QString& path : {folder.filePath("Missing.acs"), folder.filePath("Folder.acs"), cut, QString()}) {
        SCOPED_TRACE(path.toStdString());
        error.clear();
        EXPECT_FALSE(agent.Load("Merlin", path, &error));
        EXPECT_TRUE(error.contains(path.isEmpty() ? "No character file was chosen." : "could not be read")) << error.toStdString();
        EXPECT_EQ(agent.Characters("Merlin"), nullptr);
    }
    // The chat goes on: a good file loads again afterwards.
    EXPECT_TRUE(agent.Load("Merlin", pip(), &error));
}

// A character from a binary file plays its own animations: showing and greeting when it appears,
// speaking with its mouth moving, hiding when it is unloaded.
TEST_F(DesktopAgentTest, ABinaryCharacterShowsGreetsSpeaksAndHides)
{
    QString error;
    ASSERT_TRUE(agent.Load("Merlin", binary(), &error)) << error.toStdString();
    DesktopCharacter* character = agent.character("Merlin");
    QPointer<agent::CharacterWindow> window = character->window();
    agent::AnimationPlayer* player = window->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(window->size(), QSize(330, 116 + 29 + 28));  // a balloon above the 37 x 29 figure
    QStringList started;
    player->onAnimationStarted = [&](const QString& name) { started << name; };

    character->Show();
    QTest::qWait(20);
    EXPECT_TRUE(player->visible());
    // Long enough to be still speaking once the greeting is over.
    character->Speak("Ann -- hello, and welcome to the room, everybody; it is good to see you all here today");
    for (int waited = 0; waited < 10000 && !started.contains("Speak"); waited += 10)
        QTest::qWait(10);
    EXPECT_TRUE(started.contains("Speak")) << started.join(", ").toStdString();
    EXPECT_EQ(started.mid(0, 2), QStringList({"Show", "Greet"}));
    // The figure is drawn from the file's pictures: the window shows its colours.
    QTest::qWait(20);
    int fromPalette = 0;
    const QList<QRgb> colours = character::testing::sampleCharacter().palette.mid(1);  // all but the see-through one
    const QImage figure = window->picture().copy(12, 116, 37, 29).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < figure.height(); ++y) {
        for (int x = 0; x < figure.width(); ++x)
            fromPalette += colours.contains(figure.pixel(x, y)) ? 1 : 0;
    }
    EXPECT_GT(fromPalette, 0);

    agent.Unload("Merlin");
    EXPECT_FALSE(window.isNull());  // plays its hiding animation first
    for (int waited = 0; waited < 3000 && !window.isNull(); waited += 10)
        QTest::qWait(10);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(started.contains("Hide"));
}

TEST_F(DesktopAgentTest, AVoiceThatIsNotInstalledGivesTheDefaultVoice)
{
    QString error;
    const QString path = write("Odd.acs", "[Parlo Character]\nVoice=no-such-voice\n");
    ASSERT_TRUE(agent.Load("Merlin", path, &error)) << error.toStdString();
    EXPECT_TRUE(agent.character("Merlin")->voiceName().isEmpty());
    ASSERT_TRUE(agent.Load("Merlin", pip(), &error));
    EXPECT_EQ(agent.character("Merlin")->voiceName(), "en-us");
}

TEST_F(DesktopAgentTest, DisconnectingUnloadsEveryCharacter)
{
    QString error;
    agent.setConnected(true);
    ASSERT_TRUE(agent.Load("Merlin", pip(), &error));
    ASSERT_TRUE(agent.Load("Second", pip(), &error));
    agent.setConnected(false);
    EXPECT_FALSE(agent.connected());
    EXPECT_EQ(agent.Characters("Merlin"), nullptr);
    EXPECT_EQ(agent.Characters("Second"), nullptr);
}

TEST(CharacterWindow, OnlyWhatIsDrawnBelongsToTheWindow)
{
    agent::CharacterWindow window("Pip", {});
    const QPoint figure(78, 180);
    const QPoint inTheBalloon(100, 90);
    const QPoint emptyCorner(window.width() - 5, 5);

    EXPECT_TRUE(window.mask().contains(figure));
    EXPECT_FALSE(window.mask().contains(inTheBalloon));
    EXPECT_FALSE(window.mask().contains(emptyCorner));
    window.startTalking("Ann -- hello");
    EXPECT_TRUE(window.mask().contains(figure));
    EXPECT_TRUE(window.mask().contains(inTheBalloon));
    EXPECT_FALSE(window.mask().contains(emptyCorner));
    window.stopTalking();
    window.closeBalloon();
    EXPECT_FALSE(window.mask().contains(inTheBalloon));
}

// A character file's name is text: a name that looks like markup is shown as it is written.
TEST(CharacterWindow, ShowsItsNameAsText)
{
    agent::CharacterLook look;
    look.fullName = "<a href='http://x.example'>Pip</a> <img src='/etc/x.png'>";
    agent::CharacterWindow window("Pip", look);
    QTextDocument shown;
    shown.setHtml(window.toolTip());
    EXPECT_EQ(shown.toPlainText(), look.fullName);
}

// Without a compositor a half-transparent pixel shows over black: the edges are drawn opaque then.
TEST(CharacterWindow, DrawsNoHalfTransparentEdgeWhereTheDesktopDoesNotBlend)
{
    const auto softPixels = [](const QImage& picture) {
        const QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
        int soft = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const int alpha = qAlpha(pixels.pixel(x, y));
                soft += alpha > 0 && alpha < 255;
            }
        }
        return soft;
    };
    agent::CharacterWindow window("Pip", {});
    window.startTalking("Ann -- hello");
    window.setDesktopBlends(true);
    EXPECT_GT(softPixels(window.picture()), 0);
    const QRegion blendedOutline = window.mask();

    window.setDesktopBlends(false);
    EXPECT_EQ(softPixels(window.picture()), 0);
    EXPECT_EQ(window.mask(), blendedOutline);
    // The edge keeps the colour drawn there, not black: the balloon's outline is dark ink, its fill light.
    const QImage pixels = window.picture().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qGray(pixels.pixel(100, 90)), 200);
}

// Where a window cannot place itself, the character stands beside the room window's lower right
// corner: right of the window from its last column on (a popup's corner must lie within its
// window), its foot level with the window's lower edge, and never above a window lower than itself.
TEST(CharacterWindow, StandsBesideTheLowerRightCornerOfItsWindow)
{
    const QSize character(330, 270);
    for (const QRect window : {QRect(0, 0, 610, 451), QRect(1500, 40, 610, 451), QRect(-200, 300, 400, 120)}) {
        const QRect stands(agent::placeBeside(window, character), character);
        SCOPED_TRACE(QStringLiteral("%1,%2 %3x%4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height()).toStdString());
        EXPECT_EQ(stands.intersected(window).width(), 1);
        EXPECT_GT(stands.right(), window.right());
        EXPECT_TRUE(window.contains(stands.topLeft()));
        if (window.height() >= character.height())
            EXPECT_EQ(stands.bottom(), window.bottom());
        else
            EXPECT_EQ(stands.top(), window.top());
    }
}

// The fake for the screens' tests keeps the promises the real character facility keeps.
TEST(RecordingAgent, BehavesLikeTheRealOneAndWritesEveryCall)
{
    agent::RecordingAgent recording;
    QString error;
    EXPECT_EQ(recording.Characters("Merlin"), nullptr);
    ASSERT_TRUE(recording.Load("Merlin", "/c/Pip.acs", &error));
    agent::Character* first = recording.Characters("Merlin");
    first->Show();
    first->Speak("Welcome to Parlo");
    first->MoveTo(320, 96);
    ASSERT_TRUE(recording.Load("Merlin", "/c/Pip.acs", &error));
    EXPECT_NE(recording.Characters("Merlin"), first);
    recording.Unload("Merlin");
    first->Speak("late");
    recording.loadError = "The character file \"/c/x.acs\" could not be read: No such file.";
    EXPECT_FALSE(recording.Load("Merlin", "/c/x.acs", &error));
    EXPECT_EQ(error, recording.loadError);
    EXPECT_EQ(recording.log, QStringList({"Characters Merlin", "Load Merlin /c/Pip.acs", "Characters Merlin", "Show",
                                          "Speak Welcome to Parlo", "MoveTo 320,96", "Load Merlin /c/Pip.acs",
                                          "Characters Merlin", "Unload Merlin", "Speak late (unloaded Merlin)",
                                          "Load Merlin /c/x.acs"}));
}

} // namespace
