// The bytes every client writes and the way every client reads them, without any file in between.
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Text.h"

#include <gtest/gtest.h>

using namespace store;

namespace {

const platform::CodePage utf8("UTF-8");

std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

struct BytesCase {
    const char* what;
    QByteArray actual;
    QByteArray expected;
};

class WrittenBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(WrittenBytes, AreExactly)
{
    EXPECT_EQ(str(GetParam().actual), str(GetParam().expected)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WrittenBytes,
    ::testing::Values(
        BytesCase{"default user record", UserRecord::defaults().bytes(utf8), "1\r\n0\r\n1"},
        BytesCase{"blocked user record", UserRecord::blocked().bytes(utf8), "3\r\n0\r\n0"},
        BytesCase{"fixed nickname record", UserRecord{"Ann", "1", "0"}.bytes(utf8), "Ann\r\n1\r\n0"},
        BytesCase{"default global settings", global::defaultBytes(), "Yes"},
        BytesCase{"start-up options, open", global::optionsBytes("Yes", utf8), "Yes\r\n\r\n"},
        BytesCase{"start-up options, closed", global::optionsBytes("Back at noon", utf8), "Back at noon\r\n\r\n"},
        BytesCase{"start-up options, empty reason", global::optionsBytes("", utf8), "\r\n\r\n"},
        BytesCase{"empty list", rooms::emptyListBytes(), "End of List"},
        BytesCase{"created password", rooms::createdPasswordBytes("abc", utf8), "abc\r\n\r\n"},
        BytesCase{"saved password", rooms::savedPasswordBytes("abc", utf8), "abc"},
        BytesCase{"saved list, box empty", rooms::savedListBytes("", utf8), "End of List"},
        BytesCase{"saved list, no terminator", rooms::savedListBytes("A\r\nB", utf8), "A\r\nB\r\nEnd of List"},
        BytesCase{"saved list, as loaded", rooms::savedListBytes("A\r\nEnd of List", utf8),
                  "A\r\nEnd of List\r\n"},
        BytesCase{"saved list, lower-case terminator is a room",
                  rooms::savedListBytes("A\r\nend of list", utf8), "A\r\nend of list\r\nEnd of List"},
        // Only a whole line counts as the terminator; a name that merely contains it does not.
        BytesCase{"saved list, terminator inside a name", rooms::savedListBytes("The End of List room", utf8),
                  "The End of List room\r\nEnd of List"},
        BytesCase{"line in front keeps old bytes", text::inFront("new", "old\r\n\xff\xfe raw\n"),
                  "new\r\nold\r\n\xff\xfe raw\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(TranscriptLines, HaveTheirExactTexts)
{
    EXPECT_EQ(rooms::messageLine("Ann", "hello"), "Ann -- hello");
    EXPECT_EQ(rooms::messageLine("Ann", ""), "Ann -- ");
    EXPECT_EQ(rooms::joinedLine("Bob"), " -- Bob has joined this room. --");
    EXPECT_EQ(rooms::leftLine("Bob"), " -- Bob has left this room. --");
    EXPECT_EQ(rooms::createdLine("Ann"), " -- Chatroom created by Ann --");
    EXPECT_EQ(rooms::clearedLine(), " -- An Administrator has cleared the contents of this room. --");
    EXPECT_EQ(rooms::memberEntry("Ann", "jsmith"), "Ann (jsmith)");
}

TEST(Lines, SplitAsALineReaderTakesThem)
{
    using L = QList<QByteArray>;
    EXPECT_EQ(text::lines(""), L{});
    EXPECT_EQ(text::lines("a"), L{"a"});
    EXPECT_EQ(text::lines("a\r\n"), L{"a"});
    EXPECT_EQ(text::lines("a\r\n\r\nb"), (L{"a", "", "b"}));
    EXPECT_EQ(text::lines("a\nb\r\n"), (L{"a", "b"}));
    EXPECT_EQ(text::lines("a\rb"), L{"a\rb"});  // a lone CR ends no line
    EXPECT_EQ(text::firstLine("Yes\r\n\r\n"), "Yes");
    EXPECT_EQ(text::firstLine("Yes"), "Yes");
    EXPECT_EQ(text::firstLine(""), "");
}

TEST(Lists, AreReadUpToTheTerminatorLine)
{
    struct Case {
        QByteArray bytes;
        QStringList items;
        bool terminated;
    };
    const Case cases[] = {
        {"End of List", {}, true},
        {"Lobby\r\n\r\nLobby\r\nEnd of List\r\n", {"Lobby", "", "Lobby"}, true},
        {"A\r\nEnd of List\r\nafter\r\n", {"A"}, true},
        {"A\r\nend of list\r\nEnd of List", {"A", "end of list"}, true},
        {"A\r\n End of List\r\n", {"A", " End of List"}, false},
        {"A\r\nB", {"A", "B"}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        const rooms::ListContent content = rooms::parseList(c.bytes, utf8);
        EXPECT_EQ(content.items, c.items) << str(c.bytes);
        EXPECT_EQ(content.terminated, c.terminated) << str(c.bytes);
    }
}

TEST(UserRecords, AreParsedLineByLine)
{
    EXPECT_EQ(UserRecord::parse("1\r\n0\r\n1", utf8), (UserRecord{"1", "0", "1"}));
    EXPECT_EQ(UserRecord::parse("Ann\r\n1\r\n0\r\nextra\r\n", utf8), (UserRecord{"Ann", "1", "0"}));
    EXPECT_EQ(UserRecord::parse("1\r\n1 \r\n", utf8), (UserRecord{"1", "1 ", ""}));
    EXPECT_EQ(UserRecord::parse("1", utf8), (UserRecord{"1", "", ""}));
}

TEST(UserRecords, AsStartUpAppliesThem)
{
    struct Case {
        UserRecord record;
        QString login;
        Access access;
        QString nickname;
        bool administrator;
        bool agents;
    };
    const Case cases[] = {
        {{"1", "0", "1"}, "ann", Access::Full, "", false, true},
        {{"3", "1", "1"}, "ann", Access::Disabled, "", true, true},
        {{"-", "0", "1"}, "ann", Access::FixedNickname, "-", false, true},
        {{"Annie", "0", "0"}, "ann", Access::FixedNickname, "Annie", false, false},
        {{"1", "1 ", "x"}, "ann", Access::Full, "", false, true},
        {{"1", "0", ""}, "ann", Access::Full, "", false, true},
        {{"1", "0", "1"}, "administrator", Access::Full, "", true, true},
        {{"1", "0", "1"}, "Administrator", Access::Full, "", true, true},
        {{"1", "0", "1"}, "ADMINISTRATOR", Access::Full, "", false, true},
    };
    for (const Case& c : cases) {
        const StartupRights rights = startupRights(c.record, c.login);
        const std::string label = str(c.record.bytes(utf8)) + " as " + c.login.toStdString();
        EXPECT_EQ(rights.access, c.access) << label;
        EXPECT_EQ(rights.fixedNickname, c.nickname) << label;
        EXPECT_EQ(rights.administrator, c.administrator) << label;
        EXPECT_EQ(rights.agentsAllowed, c.agents) << label;
    }
}

TEST(UserRecords, AsAdministrationShowsAndSavesThem)
{
    struct Case {
        UserRecord stored;
        AdminChoices shown;
        UserRecord saved;
    };
    const Case cases[] = {
        {{"1", "0", "1"}, {AccessOption::Full, "", false, true}, {"1", "0", "1"}},
        {{"3", "1", "0"}, {AccessOption::Disable, "", true, false}, {"3", "1", "0"}},
        {{"Annie", "0", "1"}, {AccessOption::NoNick, "Annie", false, true}, {"Annie", "0", "1"}},
        // Only "1" ticks a box, so anything else is saved as "0".
        {{"1", "", ""}, {AccessOption::Full, "", false, false}, {"1", "0", "0"}},
        {{"1", "yes", "2"}, {AccessOption::Full, "", false, false}, {"1", "0", "0"}},
        // An empty fixed nickname cannot be stored: it becomes "-".
        {{"", "0", "1"}, {AccessOption::NoNick, "", false, true}, {"-", "0", "1"}},
    };
    for (const Case& c : cases) {
        const AdminChoices shown = adminChoices(c.stored);
        EXPECT_EQ(shown, c.shown) << str(c.stored.bytes(utf8));
        EXPECT_EQ(recordFromChoices(shown), c.saved) << str(c.stored.bytes(utf8));
    }
}

TEST(CodePages, EncodeAndDecodeTheLocaleCharset)
{
    const platform::CodePage western("windows-1252");
    EXPECT_EQ(western.name(), "windows-1252");
    EXPECT_EQ(str(western.encode(QString::fromUtf8("Café €"))), "Caf\xe9 \x80");
    EXPECT_EQ(western.decode("Caf\xe9 \x80"), QString::fromUtf8("Café €"));
    EXPECT_EQ(str(utf8.encode(QString::fromUtf8("Café"))), "Caf\xc3\xa9");
    EXPECT_EQ(platform::CodePage("no-such-charset").name(), "UTF-8");
}

} // namespace
