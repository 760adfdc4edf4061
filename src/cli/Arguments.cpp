/*
 * Turns the argument list into an Arguments record in one pass and stops at the first problem.
 * Each argument is a word, the "--" that ends options, a flag, or an option whose value is either
 * attached or taken by takeValue from the next argument, which also moves the shared index past
 * it. The result is empty on success; fields already set stay set when it is not.
 */
#include "cli/Arguments.h"

#include "cli/Terminal.h"

namespace cli {

namespace {

// "--name=value" and "-nVALUE" carry their value; otherwise it is the next argument. An empty or
// missing value is wrong use.
QString takeValue(const QString& option, const QString& attached, const QStringList& arguments, int& index,
                  QString& problem)
{
    // QStringList::value gives an empty string past the end, so a trailing option with no value
    // reports a problem instead of reading out of range; ++index makes the loop skip the value it
    // consumed.
    const QString value = !attached.isNull() ? attached : arguments.value(++index);
    if (value.isEmpty())
        problem = Text::tr("%1 needs a value").arg(option);
    return value;
}

} // namespace

QString parseArguments(const QStringList& arguments, Arguments& parsed)
{
    QString problem;
    for (int index = 0; index < arguments.size() && problem.isEmpty(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("--")) {
            // For "srv say room nick -- -x", words holds 4 entries when "--" is met, so
            // wordsAsGiven is 4 and "-x" lands at index 4.
            parsed.wordsAsGiven = parsed.words.size();
            parsed.words += arguments.mid(index + 1);
            break;
        }
        if (!argument.startsWith('-') || argument == QLatin1String("-")) {
            parsed.words.append(argument);
            continue;
        }
        QString name = argument;
        QString attached;
        if (argument.startsWith(QLatin1String("--"))) {
            const qsizetype equals = argument.indexOf('=');
            if (equals > 0) {
                name = argument.left(equals);
                attached = argument.mid(equals + 1);
            }
        } else if (argument.size() > 2) {
            name = argument.left(2);
            attached = argument.mid(2);
        }
        // Flags take no attached value, so "--help=x" or "-hx" falls through to unknown option.
        const bool flag = attached.isNull();
        if ((name == QLatin1String("--help") || name == QLatin1String("-h")) && flag)
            parsed.help = true;
        else if (name == QLatin1String("--version") && flag)
            parsed.version = true;
        else if (name == QLatin1String("--json") && flag)
            parsed.json = true;
        else if (name == QLatin1String("--password-file"))
            parsed.passwordFile = takeValue(name, attached, arguments, index, problem);
        else if (name == QLatin1String("-A") || name == QLatin1String("--authentication-file"))
            parsed.authenticationFile = takeValue(name, attached, arguments, index, problem);
        else if (name == QLatin1String("-n") || name == QLatin1String("--lines")) {
            const QString value = takeValue(name, attached, arguments, index, problem);
            bool number = false;
            const int lines = value.toInt(&number);
            // This is checked only when takeValue found no problem, so a missing value keeps its
            // own message; "-n5" gives 5, while "-n-1" and "-nx" are refused.
            if (problem.isEmpty() && (!number || lines < 0))
                problem = Text::tr("%1 takes a number of lines, not \"%2\"").arg(name, value);
            parsed.lastLines = lines;
        } else
            problem = Text::tr("unknown option %1").arg(argument);
    }
    return problem;
}

} // namespace cli
