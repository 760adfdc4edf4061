/*
 * Checks how a chat room drives the speaking character. Joining with a chosen file loads it and
 * greets. The Voice box decides whether a poll speaks the newest transcript line. Agent Select
 * unloads the character and loads again, leaving unloads it before the left line is written, and
 * load failures are told once per choice. Most cases compare the ordered call log of the client's
 * agent, with Timer1 ticks standing for the room's polls; the last case runs the real
 * DesktopAgent.
 */
#include "GuiFixture.h"

#include "agent/DesktopAgent.h"
#include "platform/Locations.h"
#include "ui/Timer.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// The notice a user sees is the agent's load error, three spaces, then this sentence; the failure
// tests build their expected text the same way.
const QString withoutCharacter =
    "The room goes on without the character; \"Select another Agent Character\" tries another file.";

// What loading a character from `file` asks of the character facility, in order.
QStringList welcome(const QString& file)
{
    // Tests compare whole logs, so any extra, missing or reordered call among these seven fails
    // them. The character always goes by the id Merlin, whatever file it comes from.
    return {"setConnected true", "Load Merlin " + file, "Characters Merlin", "StandBeside Chat", "Show",
            "Speak Welcome to Parlo", "MoveTo 320,96"};
}

class AgentSpeechTest : public GuiTest {
protected:
    // Picks a character file with the sign-in screen's Select Agent.
    static void choose(Client& client, const QString& file)
    {
        // The file list is the answer the next file dialog gives, and Command3 on the sign-in
        // screen opens that dialog.
        client.dialogs.files = {file};
        client.login().Command3->click();
    }

    // Another client puts `line` in front of the room transcript.
    void arrives(const QByteArray& line) { put("Rooms/Lobby.txt", line + "\r\n" + bytes("Rooms/Lobby.txt")); }

    // Ann in Lobby with a character, the joined line already shown, the log empty.
    std::unique_ptr<Client> annInLobby(const QString& file = "/chars/genie.acs")
    {
        makeRoom("Lobby", "Ann");
        auto ann = client("ann");
        ann->start();
        choose(*ann, file);
        ann->enter("Ann", "Lobby");
        // This first poll takes in the transcript as it stands, so later polls find only the lines
        // a test adds.
        ann->chat().Timer1->tick();
        // Clearing drops the welcome calls, so each test sees only the calls it causes.
        ann->agent.log.clear();
        return ann;
    }
};

TEST_F(AgentSpeechTest, JoiningWithACharacterShowsItGreetsAndMovesInThatOrder)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    choose(*ann, "/chars/genie.acs");
    ann->enter("Ann", "Lobby");
    // The welcome comes at once on entering, before any poll, and Voice is enabled but left
    // unticked.
    EXPECT_EQ(ann->agent.log, welcome("/chars/genie.acs"));
    EXPECT_TRUE(ann->chat().EVoice->isEnabled());
    EXPECT_FALSE(ann->chat().EVoice->isChecked());
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
}

TEST_F(AgentSpeechTest, WithoutACharacterFileVoiceIsOffAndNothingIsCalled)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    ann->enter("Ann", "Lobby");
    EXPECT_FALSE(ann->chat().EVoice->isEnabled());
    ann->chat().EVoice->setChecked(true);
    ann->chat().Timer1->tick();
    ann->chat().Leave->click();
    EXPECT_TRUE(ann->agent.log.isEmpty());
    // Once out of the room the box is enabled again, even though no character was ever loaded.
    EXPECT_TRUE(ann->chat().EVoice->isEnabled());
}

// One poll's case: the Voice state, the lines that arrive before the poll, and the complete log
// expected after it.
struct ChangeCase {
    const char* name;
    bool ticked;
    // Each arriving line is put in front of the transcript, so the last one in this list ends up
    // newest.
    QList<QByteArray> arriving;  // oldest first, all between two polls
    QStringList calls;
};

class AgentSpeechChangeTest : public AgentSpeechTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(AgentSpeechChangeTest, APollThatFindsAChangeSpeaksTheNewestLineOnce)
{
    const ChangeCase& c = GetParam();
    auto ann = annInLobby();
    ann->chat().EVoice->setChecked(c.ticked);
    for (const QByteArray& line : c.arriving)
        arrives(line);

    EXPECT_TRUE(ann->chat().Timer1->tick());
    EXPECT_EQ(ann->agent.log, c.calls);
    // A second poll with no change must say nothing more, so each line is spoken only once.
    EXPECT_TRUE(ann->chat().Timer1->tick());  // nothing new: nothing more said
    EXPECT_EQ(ann->agent.log, c.calls);
}

// What is spoken is the newest line exactly as stored, blanks and tab included. Left lines and
// empty lines are spoken too, and of two lines between polls only the newer one.
INSTANTIATE_TEST_SUITE_P(
    Voice, AgentSpeechChangeTest,
    ::testing::Values(ChangeCase{"Ticked", true, {"Bob -- hi all"}, {"Speak Bob -- hi all"}},
                      ChangeCase{"Unticked", false, {"Bob -- hi all"}, {}},
                      ChangeCase{"TwoLinesOnlyTheNewer", true, {"Bob -- first", "Bob -- second"}, {"Speak Bob -- second"}},
                      ChangeCase{"ExactlyAsStored", true, {"  Bob --  two  blanks\t "}, {"Speak   Bob --  two  blanks\t "}},
                      ChangeCase{"ALeftLine", true, {" -- Bob has left this room. --"}, {"Speak  -- Bob has left this room. --"}},
                      ChangeCase{"AnEmptyLine", true, {""}, {"Speak "}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(AgentSpeechTest, EveryonesPostsAreSpokenTheUsersOwnToo)
{
    auto ann = annInLobby();
    auto bob = client("bob");
    bob->start();
    bob->enter("Bob", "Lobby");
    ann->chat().EVoice->setChecked(true);

    bob->chat().Say->setText("hi all");
    bob->chat().CommandButton1->click();
    // Polling between the two posts makes each one the newest line at its own poll.
    ann->chat().Timer1->tick();
    ann->chat().Say->setText("hello Bob");
    ann->chat().CommandButton1->click();
    ann->chat().Timer1->tick();
    EXPECT_EQ(ann->agent.log, QStringList({"Speak Bob -- hi all", "Speak Ann -- hello Bob"}));
}

TEST_F(AgentSpeechTest, VoiceTickedOnAnEarlierVisitSpeaksTheJoinedLineAtTheFirstPoll)
{
    auto ann = annInLobby();
    ann->chat().EVoice->setChecked(true);
    // Leaving with Voice ticked keeps it ticked on the next entry.
    ann->chat().Leave->click();
    ann->agent.log.clear();

    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().EVoice->isChecked());
    EXPECT_TRUE(ann->chat().Timer1->tick());
    QStringList expected = welcome("/chars/genie.acs");
    // That first poll speaks Ann's joined line after the whole welcome, because the box was
    // already ticked on entering.
    expected << "Speak  -- Ann has joined this room. --";
    EXPECT_EQ(ann->agent.log, expected);
}

struct SelectCase {
    const char* name;
    // Both optionals: no earlier file means Select Agent was never used before joining, and no
    // answer means the dialog was cancelled.
    std::optional<QString> earlier;  // chosen on the sign-in screen before joining
    std::optional<QString> answer;   // the dialog's answer; nothing when cancelled
    QStringList calls;
    bool voiceEnabled;
    bool voiceTicked;
};

class AgentSelectTest : public AgentSpeechTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(AgentSelectTest, UnloadsAsksAndLoadsOrTurnsVoiceOff)
{
    const SelectCase& c = GetParam();
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    ann->start();
    if (c.earlier)
        choose(*ann, *c.earlier);
    ann->enter("Ann", "Lobby");
    ann->chat().Timer1->tick();
    ann->chat().EVoice->setChecked(true);
    ann->agent.log.clear();

    // A nullopt entry stands for the user cancelling the dialog.
    ann->dialogs.files = {c.answer};
    ann->chat().AgentSelect->click();

    EXPECT_EQ(ann->agent.log, c.calls);
    EXPECT_EQ(ann->chat().EVoice->isEnabled(), c.voiceEnabled);
    EXPECT_EQ(ann->chat().EVoice->isChecked(), c.voiceTicked);
    EXPECT_TRUE(ann->dialogs.shown.isEmpty());
    ASSERT_FALSE(ann->dialogs.fileDialogs.isEmpty());
    const ui::FileDialogSettings& dlg = ann->dialogs.fileDialogs.last();
    EXPECT_EQ(dlg.title, "Find Agent Character");
    EXPECT_EQ(dlg.filter, "Microsoft Agent Characters (*.acs)|*.acs");
    EXPECT_EQ(dlg.defaultExtension, ".acs");
    // The dialog opens in the characters folder, lists both character folders at the side, and
    // offers the earlier file, or no name if none was chosen.
    EXPECT_EQ(dlg.initialFolder, platform::charactersFolder());
    EXPECT_EQ(dlg.sidebarFolders, QStringList({platform::charactersFolder(), platform::ownCharactersFolder()}));
    EXPECT_EQ(dlg.fileName, c.earlier.value_or(QString()));

    // The next change is spoken through the character now loaded, if any.
    ann->agent.log.clear();
    arrives("Bob -- who is that?");
    ann->chat().Timer1->tick();
    // The character chosen or reloaded now speaks only if Voice stayed ticked.
    EXPECT_EQ(ann->agent.log, c.voiceTicked ? QStringList({"Speak Bob -- who is that?"}) : QStringList());
}

// A loaded character is unloaded before the dialog's answer is used. Cancelling reloads the
// earlier file. With nothing loaded no Unload is logged, and cancelling with no file ever chosen
// leaves Voice disabled and unticked.
INSTANTIATE_TEST_SUITE_P(
    Voice, AgentSelectTest,
    ::testing::Values(
        SelectCase{"AnotherFile", "/c/Pip.acs", "/c/Nova.acs", QStringList{"Unload Merlin"} + welcome("/c/Nova.acs"), true, true},
        SelectCase{"CancelReloadsTheEarlierFile", "/c/Pip.acs", std::nullopt,
                   QStringList{"Unload Merlin"} + welcome("/c/Pip.acs"), true, true},
        SelectCase{"FirstFileChosenInTheRoom", std::nullopt, "/c/Nova.acs", welcome("/c/Nova.acs"), true, true},
        SelectCase{"CancelWithNoFileEverChosen", std::nullopt, std::nullopt, {}, false, false}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(AgentSpeechTest, LeavingAndQuittingUnloadTheCharacterBeforeTheLeftLineIsWritten)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "Quit" : "Leave Room");
        auto ann = annInLobby();
        QByteArray transcriptAtUnload = "<not unloaded>";
        // The hook copies the transcript at the moment Unload is logged. If it is still unchanged
        // then, the character went before the left line was written.
        ann->agent.whileCalled = [&](const QString& call) {
            if (call == "Unload Merlin")
                transcriptAtUnload = bytes("Rooms/Lobby.txt");
        };
        const QByteArray before = bytes("Rooms/Lobby.txt");

        (quit ? ann->chat().CommandButton2 : ann->chat().Leave)->click();

        EXPECT_EQ(ann->agent.log, QStringList({"Unload Merlin"}));
        EXPECT_EQ(transcriptAtUnload, before);
        EXPECT_EQ(bytes("Rooms/Lobby.txt"), " -- Ann has left this room. --\r\n" + before);
        EXPECT_EQ(ann->ended(), quit);
        EXPECT_TRUE(ann->chat().EVoice->isEnabled());
    }
}

TEST_F(AgentSpeechTest, ACharacterThatCannotLoadIsToldOnceAndTheChatGoesOn)
{
    makeRoom("Lobby", "Ann");
    auto ann = client("ann");
    // While loadError is set, every Load fails with this text.
    ann->agent.loadError = "The character file \"/c/Gone.acs\" could not be read: No such file or directory.";
    const QString told = ann->agent.loadError + "   " + withoutCharacter;
    ann->start();
    choose(*ann, "/c/Gone.acs");
    ann->enter("Ann", "Lobby");

    ASSERT_TRUE(ann->chat().isVisible());
    EXPECT_FALSE(ann->chat().EVoice->isEnabled());
    EXPECT_EQ(ann->dialogs.texts(), QStringList({told}));
    EXPECT_EQ(ann->dialogs.shown[0].title, "Parlo");
    EXPECT_EQ(ann->dialogs.shown[0].icon, ui::Icon::Information);
    // After the failed Load no lookup, show or speech follows.
    EXPECT_EQ(ann->agent.log, QStringList({"setConnected true", "Load Merlin /c/Gone.acs"}));

    // The chat goes on, silently.
    ann->chat().EVoice->setChecked(true);
    ann->chat().Say->setText("still here");
    ann->chat().CommandButton1->click();
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith("Ann -- still here\r\n"));
    ann->chat().Timer1->tick();
    // Still two calls: a ticked Voice with no character says nothing.
    EXPECT_EQ(ann->agent.log.size(), 2);

    // Coming back with the same file tries again without telling again...
    ann->chat().Leave->click();
    ann->enter("Ann", "Lobby");
    // Leaving and entering again adds two calls, a new connect and load of the same file, but no
    // second notice.
    EXPECT_EQ(ann->agent.log.size(), 4);
    EXPECT_EQ(ann->dialogs.shown.size(), 1);
    // ...but choosing again is asking again.
    ann->chat().AgentSelect->click();
    // Select Agent is a fresh choice, so the same failure is told a second time.
    EXPECT_EQ(ann->dialogs.texts(), QStringList({told, told}));

    // Once a character has loaded, a later failure is told anew.
    ann->agent.loadError.clear();
    // With the error cleared, Select loads the character and Voice comes back on.
    ann->chat().AgentSelect->click();
    EXPECT_TRUE(ann->chat().EVoice->isEnabled());
    ann->agent.loadError = "The character's voice could not be started: no voice data.";
    ann->chat().Leave->click();
    ann->enter("Ann", "Lobby");
    // A third notice: after a successful load, the next failure counts as new and is told again.
    ASSERT_EQ(ann->dialogs.shown.size(), 3);
    EXPECT_EQ(ann->dialogs.shown[2].text, ann->agent.loadError + "   " + withoutCharacter);
    EXPECT_FALSE(ann->chat().EVoice->isEnabled());
}

// The whole road with the real desktop character: unreadable files are told and leave the chat
// going; a good one shows up and says the other members' lines in its balloon.
TEST_F(AgentSpeechTest, TheDesktopCharacterReadsTheRoomAloud)
{
    // Only Ann's client gets the real desktop agent; Bob's uses the fixture's default.
    agent::DesktopAgent desktop{{agent::Voice::Output::SamplesOnly, {}}};
    QTemporaryDir characters;
    // Broken.acs is a folder, so the path exists but cannot be read as a character file;
    // Missing.acs is never created.
    ASSERT_TRUE(QDir(characters.path()).mkdir("Broken.acs"));
    const QString broken = characters.filePath("Broken.acs");
    const QString missing = characters.filePath("Missing.acs");
    const QString pip = characters.filePath("Pip.acs");
    QFile pipFile(pip);
    ASSERT_TRUE(pipFile.open(QIODevice::WriteOnly));
    // Pip.acs is a short text file that DesktopAgent loads, and its window reports the name Pip.
    pipFile.write("[Parlo Character]\nName=Pip the parrot\nVoice=en-us\n");
    pipFile.close();

    makeRoom("Lobby", "Ann");
    auto ann = client("ann", &desktop);
    auto bob = client("bob");
    ann->start();
    bob->start();
    bob->enter("Bob", "Lobby");

    choose(*ann, missing);
    ann->enter("Ann", "Lobby");
    ASSERT_TRUE(ann->chat().isVisible());
    EXPECT_FALSE(ann->chat().EVoice->isEnabled());
    ASSERT_EQ(ann->dialogs.shown.size(), 1);
    EXPECT_TRUE(ann->dialogs.shown[0].text.startsWith("The character file \"" + missing + "\" could not be read"))
        << ann->dialogs.shown[0].text.toStdString();

    ann->dialogs.files = {broken};
    ann->chat().AgentSelect->click();
    ASSERT_EQ(ann->dialogs.shown.size(), 2);
    EXPECT_TRUE(ann->dialogs.shown[1].text.contains(broken)) << ann->dialogs.shown[1].text.toStdString();
    EXPECT_FALSE(ann->chat().EVoice->isEnabled());
    // Failed loads leave no character under Merlin.
    EXPECT_EQ(desktop.Characters("Merlin"), nullptr);
    ann->chat().Say->setText("no parrot yet");
    ann->chat().CommandButton1->click();
    EXPECT_TRUE(bytes("Rooms/Lobby.txt").startsWith("Ann -- no parrot yet\r\n"));

    ann->dialogs.files = {pip};
    ann->chat().AgentSelect->click();
    // The count stays at two: a good file tells nothing.
    EXPECT_EQ(ann->dialogs.shown.size(), 2);
    ASSERT_TRUE(ann->chat().EVoice->isEnabled());
    ASSERT_NE(desktop.character("Merlin"), nullptr);
    QPointer<agent::CharacterWindow> window = desktop.character("Merlin")->window();
    EXPECT_EQ(window->name(), "Pip");
    ann->chat().EVoice->setChecked(true);
    // This poll takes in what Ann's client already shows, so Bob's post is the newest line at the
    // next poll.
    ann->chat().Timer1->tick();  // Ann's own line

    bob->chat().Say->setText("hi Ann");
    bob->chat().CommandButton1->click();
    ann->chat().Timer1->tick();
    // The balloon text may show up later than the poll, hence the wait. The QPointer check keeps
    // the wait from touching a window that has been destroyed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window && window->balloonText() == "Bob -- hi Ann"; }, 30000))
        << (window ? window->balloonText().toStdString() : "no window");
    EXPECT_TRUE(window->isVisible());
    // The position is the one from the welcome's MoveTo 320,96.
    EXPECT_EQ(window->pos(), QPoint(320, 96));

    ann->chat().Leave->click();
    EXPECT_EQ(desktop.Characters("Merlin"), nullptr);
    // Leaving unloads the character and destroys its window, so the QPointer goes null.
    EXPECT_TRUE(window.isNull());
}

} // namespace
