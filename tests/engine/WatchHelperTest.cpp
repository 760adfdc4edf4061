// Where the programs find the watch helper, and what the helper says to a person who runs it.
#include "engine/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using engine::FolderWatch;

void makeExecutable(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

struct Layout {
    const char* name;
    QStringList executables;  // below the temporary folder
    const char* given;        // $PARLO_WATCH_HELPER, or nullptr
    const char* expected;     // below the temporary folder, unless given
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class HelperLocationTest : public ::testing::TestWithParam<Layout> {};

TEST_P(HelperLocationTest, IsFoundFromTheProgramsFolder)
{
    const Layout& layout = GetParam();
    QTemporaryDir root;
    for (const QString& file : layout.executables)
        makeExecutable(root.filePath(file));
    if (layout.given)
        qputenv("PARLO_WATCH_HELPER", layout.given);
    else
        qunsetenv("PARLO_WATCH_HELPER");

    const QString found = FolderWatch::helperPath(root.filePath("usr/bin"));
    qunsetenv("PARLO_WATCH_HELPER");
    EXPECT_EQ(found, layout.given ? QString(layout.given) : root.filePath(layout.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HelperLocationTest,
    ::testing::Values(
        Layout{"Installed", {"usr/bin/parlo", "usr/libexec/parlo/parlo-watch"}, nullptr,
               "usr/libexec/parlo/parlo-watch"},
        // A build folder: everything is built in one folder.
        Layout{"BuildFolder", {"usr/bin/parlo", "usr/bin/parlo-watch"}, nullptr, "usr/bin/parlo-watch"},
        // The helpers' folder wins over an old copy left beside the program by an earlier install.
        Layout{"InstalledOverAnOldCopy", {"usr/bin/parlo-watch", "usr/libexec/parlo/parlo-watch"}, nullptr,
               "usr/libexec/parlo/parlo-watch"},
        Layout{"GivenByTheEnvironment", {"usr/libexec/parlo/parlo-watch"}, "/opt/test/parlo-watch", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct Start {
    const char* name;
    QString program;
    QStringList arguments;
};

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

QString helper() { return QStringLiteral(PARLO_WATCH_HELPER_PATH); }

class HelperByHandTest : public ::testing::TestWithParam<Start> {};

// Run by a person (from a terminal, with an argument, or with nothing to read), the helper says in
// plain words what it is, instead of answering in its protocol's percent-encoded lines.
TEST_P(HelperByHandTest, SaysWhatItIsFor)
{
    const Start& start = GetParam();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(start.program, start.arguments);
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString said = QString::fromUtf8(process.readAll());
    EXPECT_TRUE(said.contains("parlo-watch is a helper of Parlo and parlo-cli, not a command to run by hand."))
        << said.toStdString();
    EXPECT_NE(process.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HelperByHandTest,
    ::testing::Values(
        // `script` gives the helper a terminal for its input, as a shell does.
        Start{"FromATerminal", "script", {"-q", "-e", "-c", helper(), "/dev/null"}},
        Start{"WithAnArgument", helper(), {"--help"}},
        Start{"WithNothingToRead", helper(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
