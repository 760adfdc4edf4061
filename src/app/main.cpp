#include "app/CommandLine.h"
#include "app/Desktop.h"
#include "app/Program.h"
#include "app/SingleInstance.h"
#include "platform/Locations.h"
#include "platform/LoginName.h"
#include "platform/Translations.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Before QApplication, which needs a display: --help and --version answer without one.
    const app::CommandLine commandLine = app::parseCommandLine(argc, argv);
    if (commandLine.action != app::CommandLine::Action::Run) {
        QCoreApplication answering(argc, argv);  // for the translation only: needs no display
        platform::installTranslation(answering);
        // Read again, so that a refusal is worded in the language just installed.
        return app::answerCommandLine(app::parseCommandLine(argc, argv));
    }

    QApplication application(argc, argv);
    platform::installTranslation(application);
    app::presentToDesktop();

    // Without a private folder nothing keeps copies apart, and Parlo simply starts.
    QString folderError;
    const QString privateFolder = platform::scratchFolder(&folderError);
    app::SingleInstance instance(privateFolder, app::instanceName(platform::loginName()));
    const bool another = !privateFolder.isEmpty() && instance.claim() == app::SingleInstance::Claim::Another;
    if (another && !commandLine.newInstance) {
        if (instance.askToRaise(5000))
            return 0;
        std::fputs("parlo: the copy already running for this user does not answer; starting another\n", stderr);
    }

    app::Program program;
    QObject::connect(&instance, &app::SingleInstance::raiseRequested, &program, &app::Program::bringToFront);
    return program.run();
}
