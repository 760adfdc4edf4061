/*
 * Turns the program's arguments into a CommandLine before any window exists, and answers the ones
 * that need no window. The argc/argv form converts each argument from the local 8-bit encoding and
 * hands the list to a single pass that records --help, --version and --new-instance, checks every
 * other dashed word against the toolkit table and steps over any value it takes. Parsing stops at
 * the first bad argument with a Refuse result. answerCommandLine then prints what a non-Run result
 * asks for and gives the exit code.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>

#include <cstdio>

namespace app {

namespace {

// The options QGuiApplication and QApplication take for themselves; each may be written with one
// dash or two, and one that takes a value takes it as the next argument or after '='.
struct ToolkitOption {
    const char* name;
    bool takesValue;
};
// Names are stored without dashes; takesValue means the option's value comes either after '=' or
// as the next argument.
constexpr ToolkitOption toolkitOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},   {"qwindowtitle", true},  {"geometry", true},
    {"display", true},    {"session", true},            {"style", true},         {"stylesheet", true},
    {"qmljsdebugger", true}, {"reverse", false},        {"widgetcount", false},
};

// Exact, case-sensitive match on the name once its dashes and any "=value" are removed; null when
// the name is not in the table.
const ToolkitOption* toolkitOption(const QString& name)
{
    for (const ToolkitOption& option : toolkitOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// Only action and error are set; newInstance keeps its default, so a refused command line never
// asks for another copy.
CommandLine refusal(const QString& error)
{
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = error;
    return refused;
}

// Flushes at once so the text is out before the caller returns its exit code.
void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    // Help and version are only noted here and decided after the loop, so a later bad argument
    // still wins: "--help --bogus" is refused.
    bool help = false;
    bool version = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            version = true;
            continue;
        }
        if (argument == QLatin1String("--new-instance")) {
            result.newInstance = true;
            continue;
        }
        // Plain words, a lone "-" and a bare "--" are all refused.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") || argument == QLatin1String("--"))
            return refusal(QCoreApplication::translate("app::CommandLine", "unexpected argument '%1'").arg(argument));

        // Strips two dashes or one: "--style=fusion" gives "style=fusion", "-style" gives "style",
        // and "---style" leaves "-style", which is unknown.
        const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = bare.indexOf(QLatin1Char('='));
        const ToolkitOption* option = toolkitOption(equals < 0 ? bare : bare.left(equals));
        if (!option)
            return refusal(QCoreApplication::translate("app::CommandLine", "unknown option '%1'").arg(argument));
        if (!option->takesValue) {
            if (equals >= 0)
                return refusal(QCoreApplication::translate("app::CommandLine", "option '%1' takes no value")
                                   .arg(argument.left(argument.indexOf(QLatin1Char('=')))));
            continue;
        }
        // Without '=', the next argument is taken as the value by advancing i, even when it starts
        // with a dash: in "-platform offscreen", "offscreen" is skipped, while a trailing "-style"
        // is refused.
        if (equals < 0 && ++i >= arguments.size())
            return refusal(QCoreApplication::translate("app::CommandLine", "option '%1' needs a value").arg(argument));
    }
    if (help)
        result.action = CommandLine::Action::ShowHelp;
    else if (version)
        result.action = CommandLine::Action::ShowVersion;
    return result;
}

CommandLine parseCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return parseCommandLine(arguments);
}

int answerCommandLine(const CommandLine& commandLine)
{
    switch (commandLine.action) {
    case CommandLine::Action::ShowHelp:
        print(stdout, helpText());
        return 0;
    case CommandLine::Action::ShowVersion:
        print(stdout, versionText());
        return 0;
    case CommandLine::Action::Refuse:
        // Every refusal is one "parlo: " line plus a hint to run --help, and exit code 2.
        print(stderr, QStringLiteral("parlo: %1\n").arg(commandLine.error) +
                          QCoreApplication::translate("app::CommandLine", "Try 'parlo --help' for more information.\n"));
        return 2;
    // Run prints nothing; the caller goes on to start the program.
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

QString versionText()
{
    return QStringLiteral("Parlo " PARLO_VERSION "\n");
}

QString helpText()
{
    return QCoreApplication::translate(
        "app::CommandLine",
        "Usage: parlo [--new-instance]\n"
        "Chat rooms for an office network, kept in shared folders.\n"
        "\n"
        "Options:\n"
        "  --new-instance  start another copy even when one already runs for this user\n"
        "  -h, --help      show this help and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "The standard options of the Qt toolkit (-platform, -style, -display, ...) are accepted too.\n");
}

} // namespace app
