// The character from a binary character file: how long a large one takes to load, what one frame
// switch costs (the player's step, the frame's composition, the window's new outline), and what an
// idle character costs the processor.
#include "BenchSupport.h"
#include "SampleCharacter.h"
#include "agent/CharacterWindow.h"
#include "character/CharacterReader.h"
#include "character/CharacterWriter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int loadRuns = 5;
constexpr int switchRuns = 200;
constexpr qint64 idleMs = 20000;

character::CharacterData largeCharacter()
{
    character::testing::SampleOptions options;
    options.width = 128;
    options.height = 128;
    options.framesPerAnimation = 125;  // eight animations: 1,000 frames, each its own picture
    return character::testing::sampleCharacter(options);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const character::CharacterData data = largeCharacter();
    const QByteArray file = character::CharacterWriter::write(data);

    bench::Table table({"measure", "median", "worst", "unit"});
    bench::Times load;
    std::optional<character::CharacterData> read;
    for (int run = 0; run < loadRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        QString error;
        read = character::CharacterReader::read(file, &error);
        load.add(clock.nsecsElapsed() / 1e6);
        if (!read) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    table.row({QStringLiteral("load 1,000 frames of 128 x 128 (%1 KB compressed)").arg(file.size() / 1024),
               bench::number(load.at(0.5)), bench::number(load.max()), "ms"});

    agent::CharacterLook look;
    look.animated = std::make_shared<const character::CharacterData>(std::move(*read));
    agent::CharacterWindow window("Bench", look);
    window.appear();
    bench::runEventsFor(1000);
    window.startTalking("a frame switch");
    bench::runEventsFor(1000);
    bench::Times compose;
    bench::Times frameSwitch;
    const character::Animation& speak = *look.animated->animation("Speak");
    for (int run = 0; run < switchRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        look.animated->compose(speak.frames[run % speak.frames.size()]);
        compose.add(clock.nsecsElapsed() / 1e6);
        clock.restart();
        // A new mouth is a new picture: composed, drawn and outlined once the events run.
        window.player()->setMouth(character::Mouth(run % character::mouthCount));
        QCoreApplication::processEvents();
        frameSwitch.add(clock.nsecsElapsed() / 1e6);
    }
    window.stopTalking();
    table.row({"compose one frame", bench::number(compose.at(0.5), 3), bench::number(compose.max(), 3), "ms"});
    table.row({"frame switch in the window (with outline)", bench::number(frameSwitch.at(0.5), 3),
               bench::number(frameSwitch.max(), 3), "ms"});

    const qint64 before = bench::cpuMs({qint64(getpid())});
    bench::runEventsFor(idleMs);
    const qint64 spent = bench::cpuMs({qint64(getpid())}) - before;
    table.row({QStringLiteral("idle character over %1 s (rest, then idle animations)").arg(idleMs / 1000),
               bench::number(100.0 * double(spent) / double(idleMs)), "", "% of a core"});
    return 0;
}
