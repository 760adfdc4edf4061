/*
 * Checks the command line in two ways. ParseTest feeds argument lists to parseCommandLine and
 * compares the chosen action and the new-instance flag, expecting an error text exactly when the
 * action is Refuse. AnswerTest runs the built program through ProgramProcess with no display and
 * checks its exit code, the start of standard output and standard error. Each case's name becomes
 * its test name and is what PrintTo shows on failure.
 */
#include "ProgramProcess.h"
#include "QtPrinters.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Action = app::CommandLine::Action;

struct ParseCase {
    const char* name;
    QStringList arguments;
    Action action;
    // Expected even alongside Help or Version: the Version case wants ShowVersion with newInstance
    // true.
    bool newInstance;
};

void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsWhatIsAsked)
{
    const ParseCase& c = GetParam();
    const app::CommandLine commandLine = app::parseCommandLine(c.arguments);
    EXPECT_EQ(commandLine.action, c.action) << commandLine.error.toStdString();
    EXPECT_EQ(commandLine.newInstance, c.newInstance);
    EXPECT_EQ(commandLine.error.isEmpty(), c.action != Action::Refuse);
}

// Together the cases fix precedence whatever the order given: an unknown option beats help, and
// help beats version.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseTest,
    ::testing::Values(
        ParseCase{"Nothing", {}, Action::Run, false},
        ParseCase{"NewInstance", {"--new-instance"}, Action::Run, true},
        // The toolkit's own options reach QApplication, in every form it takes them.
        ParseCase{"ToolkitOptionsPassThrough", {"-platform", "offscreen", "--style=Fusion", "-reverse", "--new-instance"}, Action::Run, true},
        // A toolkit option's value is never read as an option of ours.
        ParseCase{"ValueThatLooksLikeAnOption", {"-style", "--version"}, Action::Run, false},
        ParseCase{"HelpBeatsVersion", {"--version", "-h"}, Action::ShowHelp, false},
        ParseCase{"Version", {"--new-instance", "--version"}, Action::ShowVersion, true},
        ParseCase{"UnknownBeatsHelp", {"--help", "--frobnicate"}, Action::Refuse, false},
        ParseCase{"OurOptionsTakeTwoDashes", {"-version"}, Action::Refuse, false},
        ParseCase{"MissingValue", {"-platform"}, Action::Refuse, false},
        ParseCase{"ValueForASwitch", {"-reverse=yes"}, Action::Refuse, false},
        ParseCase{"StrayArgument", {"Lobby"}, Action::Refuse, false},
        ParseCase{"LoneDashes", {"--"}, Action::Refuse, false}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The built program, with no display in reach: answering must not need one.
struct AnswerCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    QByteArray outStart;
    // Empty means standard error must stay empty; otherwise it must contain this text.
    QByteArray errPart;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, AnswersWithoutADisplay)
{
    const AnswerCase& c = GetParam();
    ProgramProcess parlo;
    const ProgramProcess::Outcome outcome = parlo.run(c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.startsWith(c.outStart)) << outcome.out.toStdString();
    if (c.errPart.isEmpty()) {
        EXPECT_EQ(outcome.err, QByteArray());
    } else {
        EXPECT_TRUE(outcome.err.contains(c.errPart)) << outcome.err.toStdString();
    }
    // A failing run must print nothing on standard output, beyond the empty prefix its case gives.
    if (c.exitCode != 0) {
        EXPECT_EQ(outcome.out, QByteArray());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Program, AnswerTest,
    ::testing::Values(
        AnswerCase{"Version", {"--version"}, 0, "Parlo " PARLO_VERSION "\n", {}},
        AnswerCase{"Help", {"--help"}, 0, "Usage: parlo [--new-instance]\n", {}},
        AnswerCase{"ShortHelp", {"-h"}, 0, "Usage: parlo", {}},
        AnswerCase{"Unknown", {"--frobnicate"}, 2, {}, "unknown option '--frobnicate'"},
        AnswerCase{"UnknownAfterVersion", {"--version", "-x"}, 2, {}, "unknown option '-x'"},
        AnswerCase{"Stray", {"Lobby"}, 2, {}, "unexpected argument 'Lobby'"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
