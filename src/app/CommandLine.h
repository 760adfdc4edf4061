#pragma once

#include <QString>
#include <QStringList>

namespace app {

// What Parlo was asked for on its command line. Read before any window system is touched, so that
// --help and --version answer without a display.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    // Start another copy even when one already runs for this user.
    bool newInstance = false;
    // For Refuse: what was wrong, one line.
    QString error;
};

// `arguments` without the program's own name. Qt's standard options (-platform, -style, ...) are
// let through for QApplication; anything else unknown is refused.
CommandLine parseCommandLine(const QStringList& arguments);
CommandLine parseCommandLine(int argc, char* argv[]);

// Prints what a command line other than Run asks for (help or version on standard output, a refusal
// on standard error) and returns the exit code: 0, or 2 for a refusal.
int answerCommandLine(const CommandLine& commandLine);

QString versionText();
QString helpText();

} // namespace app
