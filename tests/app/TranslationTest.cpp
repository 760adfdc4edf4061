// The language Parlo speaks: chosen from the environment as the system's programs choose it.
#include "ProgramProcess.h"
#include "platform/Translations.h"

#include <gtest/gtest.h>

namespace {

struct LanguageCase {
    const char* name;
    QList<std::pair<QString, QString>> variables;
    QStringList expected;
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.name; }

class LanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageTest, FollowsTheEnvironment)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : GetParam().variables)
        environment.insert(name, value);
    EXPECT_EQ(platform::preferredLanguages(environment), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageTest,
    ::testing::Values(
        LanguageCase{"Nothing", {}, {}},
        LanguageCase{"Lang", {{"LANG", "de_DE.UTF-8"}}, {"de_DE", "de"}},
        LanguageCase{"Modifier", {{"LANG", "fr_FR.ISO-8859-15@euro"}}, {"fr_FR", "fr"}},
        LanguageCase{"MessagesBeforeLang", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"fr_FR", "fr"}},
        LanguageCase{"AllBeforeMessages", {{"LC_ALL", "de_AT.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, {"de_AT", "de"}},
        LanguageCase{"LanguageList",
                     {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr_CA:de"}},
                     {"fr_CA", "fr", "de"}},
        // The plain "C" and "POSIX" locales ask for the program's own texts, whatever LANGUAGE says;
        // "C.UTF-8" (the locale of many a server and container) does so only without LANGUAGE, as
        // with the system's own programs.
        LanguageCase{"LanguageIgnoredUnderC", {{"LANG", "C"}, {"LANGUAGE", "de"}}, {}},
        LanguageCase{"LanguageIgnoredUnderPosix", {{"LC_ALL", "POSIX"}, {"LANGUAGE", "de"}}, {}},
        LanguageCase{"CUtf8Alone", {{"LANG", "C.UTF-8"}}, {}},
        LanguageCase{"LanguageUnderCUtf8", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "de:C"}}, {"de"}},
        LanguageCase{"EmptyEntries", {{"LANG", "de_DE"}, {"LANGUAGE", ":fr::"}}, {"fr"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The built program, started as a user would start it in each language.
struct SpeechCase {
    const char* name;
    const char* language;  // LANGUAGE
    const char* locale;    // LANG
    QStringList arguments;
    QByteArray outStart;
    QByteArray errPart;
};

void PrintTo(const SpeechCase& c, std::ostream* out) { *out << c.name; }

class ProgramLanguageTest : public ::testing::TestWithParam<SpeechCase> {};

TEST_P(ProgramLanguageTest, AnswersInTheLanguageAskedFor)
{
    const SpeechCase& c = GetParam();
    ProgramProcess parlo;
    parlo.setVariable("LANGUAGE", c.language);
    parlo.setVariable("LANG", c.locale);
    parlo.setVariable("LC_ALL", "");
    parlo.setVariable("LC_MESSAGES", "");
    const ProgramProcess::Outcome outcome = parlo.run(c.arguments);
    EXPECT_TRUE(outcome.out.startsWith(c.outStart)) << outcome.out.toStdString();
    EXPECT_TRUE(outcome.err.contains(c.errPart)) << outcome.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, ProgramLanguageTest,
    ::testing::Values(
        SpeechCase{"German", "de", "de_DE.UTF-8", {"--help"}, "Aufruf: parlo [--new-instance]\n", {}},
        SpeechCase{"French", "", "fr_FR.UTF-8", {"--help"}, "Usage : parlo [--new-instance]\n", {}},
        SpeechCase{"GermanRefusal", "", "de_DE.UTF-8", {"--frobnicate"}, {},
                   "parlo: unbekannte Option '--frobnicate'\nMehr dazu mit 'parlo --help'.\n"},
        SpeechCase{"EnglishFirst", "en:de", "de_DE.UTF-8", {"--help"}, "Usage: parlo [--new-instance]\n", {}},
        SpeechCase{"NoTranslation", "", "pt_BR.UTF-8", {"--help"}, "Usage: parlo [--new-instance]\n", {}},
        SpeechCase{"CLocale", "de", "C", {"--help"}, "Usage: parlo [--new-instance]\n", {}},
        SpeechCase{"GermanUnderCUtf8", "de", "C.UTF-8", {"--help"}, "Aufruf: parlo [--new-instance]\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
