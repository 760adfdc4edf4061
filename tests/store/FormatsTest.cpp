// The bytes every client writes and the way every client reads them, without any file in between.
#include "store/RoomFiles.h"
#include "store/Settings.h"
#include "store/Text.h"

#include <gtest/gtest.h>

using namespace store;

namespace {

const text::Codec western(*platform::CodePage::make(1252));

// Bytes are compared and labelled as std::string, which gtest prints as text in a failure message.
std::string str(const QByteArray& bytes) { return bytes.toStdString(); }

// One expected encoding: `what` labels a failure, `actual` is what the code under test produced,
// and `expected` holds the exact bytes on disk.
struct BytesCase {
    const char* what;
    QByteArray actual;
    QByteArray expected;
};

class WrittenBytes : public ::testing::TestWithParam<BytesCase> {};

// A single comparison per case; `what` is appended so a failure says which format broke.
TEST_P(WrittenBytes, AreExactly)
{
    EXPECT_EQ(str(GetParam().actual), str(GetParam().expected)) << GetParam().what;
}

// Records are three CR LF separated fields with no final line end. savedListBytes appends CR LF
// "End of List" unless the last whole line is already exactly "End of List", in which case it adds
// only CR LF; an empty box becomes the bare terminator. inFront puts the new line and CR LF before
// the old bytes without re-encoding them. Cases are named "case0", "case1" and so on by index
// because `what` holds blanks and commas.
INSTANTIATE_TEST_SUITE_P(
    Formats, WrittenBytes,
    ::testing::Values(
        BytesCase{"default user record", UserRecord::defaults().bytes(western), "1\r\n0\r\n1"},
        BytesCase{"blocked user record", UserRecord::blocked().bytes(western), "3\r\n0\r\n0"},
        BytesCase{"fixed nickname record", UserRecord{"Ann", "1", "0"}.bytes(western), "Ann\r\n1\r\n0"},
        BytesCase{"default global settings", global::defaultBytes(), "Yes"},
        BytesCase{"start-up options, open", global::optionsBytes("Yes"), "Yes\r\n\r\n"},
        BytesCase{"start-up options, closed", global::optionsBytes("Back at noon"), "Back at noon\r\n\r\n"},
        BytesCase{"start-up options, empty reason", global::optionsBytes(""), "\r\n\r\n"},
        BytesCase{"empty list", rooms::emptyListBytes(), "End of List"},
        BytesCase{"created password", rooms::createdPasswordBytes("abc", western), "abc\r\n\r\n"},
        BytesCase{"saved password", rooms::savedPasswordBytes("abc"), "abc"},
        BytesCase{"saved list, box empty", rooms::savedListBytes(""), "End of List"},
        BytesCase{"saved list, no terminator", rooms::savedListBytes("A\r\nB"), "A\r\nB\r\nEnd of List"},
        BytesCase{"saved list, as loaded", rooms::savedListBytes("A\r\nEnd of List"),
                  "A\r\nEnd of List\r\n"},
        BytesCase{"saved list, lower-case terminator is a room",
                  rooms::savedListBytes("A\r\nend of list"), "A\r\nend of list\r\nEnd of List"},
        // Only a whole line counts as the terminator; a name that merely contains it does not.
        BytesCase{"saved list, terminator inside a name", rooms::savedListBytes("The End of List room"),
                  "The End of List room\r\nEnd of List"},
        BytesCase{"line in front keeps old bytes", text::inFront("new", "old\r\n\xff\xfe raw\n"),
                  "new\r\nold\r\n\xff\xfe raw\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A message joins name and text with " -- " even when the text is empty. Event lines begin with "
// -- " and name no speaker. A member entry puts the login in parentheses.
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

// lines() splits at LF and drops the CR before it. A final line end adds no empty item, empty
// input gives no lines, and a blank line in the middle stays, so "a\r\n\r\nb" gives "a", "", "b".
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

// Items are every line before the first line that is exactly "End of List", and `terminated` says
// whether that line was found. Lines after it are ignored. Blank and repeated lines stay items.
// The match is case-sensitive and nothing is trimmed, so " End of List" is an item and leaves the
// list unterminated.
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
    // Each failure prints the input bytes so the failing case can be told apart.
    for (const Case& c : cases) {
        const rooms::ListContent content = rooms::parseList(c.bytes, western);
        EXPECT_EQ(content.items, c.items) << str(c.bytes);
        EXPECT_EQ(content.terminated, c.terminated) << str(c.bytes);
    }
}

// Fields are lines one, two and three. Missing lines become empty fields, extra lines are dropped,
// and a field is not trimmed, so "1 " stays as it is.
TEST(UserRecords, AreParsedLineByLine)
{
    EXPECT_EQ(UserRecord::parse("1\r\n0\r\n1", western), (UserRecord{"1", "0", "1"}));
    EXPECT_EQ(UserRecord::parse("Ann\r\n1\r\n0\r\nextra\r\n", western), (UserRecord{"Ann", "1", "0"}));
    EXPECT_EQ(UserRecord::parse("1\r\n1 \r\n", western), (UserRecord{"1", "1 ", ""}));
    EXPECT_EQ(UserRecord::parse("1", western), (UserRecord{"1", "", ""}));
}

// First field "1" gives Full, "3" gives Disabled, and anything else gives FixedNickname with that
// field as the nickname, even "-". A user is an administrator when the second field is exactly "1"
// or the login is "administrator" or "Administrator"; the all-capitals login does not count.
// Agents are refused only when the third field is exactly "0", so "" and "x" allow them.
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
        // The label reads like "1\r\n0\r\n1 as ann", so a failure shows both inputs.
        const std::string label = str(c.record.bytes(western)) + " as " + c.login.toStdString();
        EXPECT_EQ(rights.access, c.access) << label;
        EXPECT_EQ(rights.fixedNickname, c.nickname) << label;
        EXPECT_EQ(rights.administrator, c.administrator) << label;
        EXPECT_EQ(rights.agentsAllowed, c.agents) << label;
    }
}

// This is a round trip: the stored record is shown as form choices and then saved back. Unlike
// startupRights, a box is ticked only by "1", so a third field of "" shows agents as not allowed
// and saves "0". A NoNick choice with an empty nickname saves "-".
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
        // The saved record is built from `shown` alone, so anything the choices do not capture is
        // not written back.
        const AdminChoices shown = adminChoices(c.stored);
        EXPECT_EQ(shown, c.shown) << str(c.stored.bytes(western));
        EXPECT_EQ(recordFromChoices(shown), c.saved) << str(c.stored.bytes(western));
    }
}

// In these cases the result depends on the language, the region for Chinese, and the @ modifier
// for Serbian and Uzbek. The charset suffix does not change it, so "ru_RU.CP1251" and
// "ru_RU.UTF-8" agree. "C" and the empty locale give 1252.
TEST(CodePages, FollowTheLanguageOfTheLocale)
{
    const std::pair<const char*, int> cases[] = {
        {"de_DE.UTF-8", 1252}, {"fr_FR", 1252},        {"en_US.UTF-8", 1252}, {"C", 1252},
        {"", 1252},            {"pl_PL.UTF-8", 1250},  {"cs_CZ", 1250},       {"ru_RU.UTF-8", 1251},
        {"ru_RU.CP1251", 1251}, {"uk_UA.UTF-8", 1251}, {"el_GR.UTF-8", 1253}, {"tr_TR.UTF-8", 1254},
        {"he_IL.UTF-8", 1255}, {"ar_EG.UTF-8", 1256},  {"lt_LT.UTF-8", 1257}, {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},  {"ja_JP.UTF-8", 932},   {"zh_CN.UTF-8", 936},  {"zh_SG.GBK", 936},
        {"ko_KR.EUC-KR", 949}, {"zh_TW.UTF-8", 950},   {"zh_HK.UTF-8", 950},  {"sr_RS.UTF-8", 1251},
        {"sr_RS.UTF-8@latin", 1250}, {"uz_UZ.UTF-8", 1254}, {"uz_UZ.UTF-8@cyrillic", 1251},
    };
    for (const auto& [locale, number] : cases)
        EXPECT_EQ(platform::CodePage::numberForLocale(locale), number) << locale;
}

// Each code page a language maps to converts its own script, through Qt and through iconv alike,
// and refuses what it lacks instead of writing a stand-in.
TEST(CodePages, ConvertTheirScriptAndRefuseWhatTheyLack)
{
    const std::pair<int, const char*> cases[] = {
        {1252, "Zo\u00eb \u20ac"}, {1250, "\u0141\u00f3d\u017a"},   {1251, "\u041f\u0440\u0438\u0432\u0435\u0442"},
        {1253, "\u0393\u03b5\u03b9\u03ac"}, {1254, "A\u011fa\u00e7"}, {1255, "\u05e9\u05dc\u05d5\u05dd"},
        {1256, "\u0645\u0631\u062d\u0628\u0627"}, {1257, "R\u012bga"}, {874, "\u0e2a\u0e27\u0e31\u0e2a"},
        {932, "\u65e5\u672c\u8a9e\uff71"}, {936, "\u4e2d\u6587"}, {949, "\ud55c\uad6d\uc5b4"}, {950, "\u7e41\u9ad4"},
    };
    for (const auto& [number, sample] : cases) {
        const QString text = QString::fromUtf8(sample);
        std::optional<QByteArray> first;
        for (auto converter : {platform::CodePage::Converter::Best, platform::CodePage::Converter::Iconv}) {
            const auto page = platform::CodePage::make(number, converter);
            ASSERT_TRUE(page) << number;
            const auto bytes = page->encode(text);
            ASSERT_TRUE(bytes) << number;
            EXPECT_FALSE(bytes->contains('\x1a')) << number;
            EXPECT_EQ(page->decode(*bytes), text) << number;
            // `first` is empty on the Best pass. The Iconv pass compares its bytes with the ones
            // Best produced.
            if (first) {
                EXPECT_EQ(str(*bytes), str(*first)) << number;
            }
            first = bytes;
            // A character the page lacks must give no bytes at all rather than some lossy
            // replacement.
            EXPECT_EQ(page->encode(QString::fromUtf8("\u2713")), std::nullopt) << number;
        }
    }
    // Converters offer look-alikes ("A" for "\u0100"): those are refused too.
    EXPECT_EQ(platform::CodePage::make(1252)->encode(QString::fromUtf8("\u0100")), std::nullopt);
    // An unknown page number yields no page rather than throwing.
    EXPECT_EQ(platform::CodePage::make(99999), std::nullopt);
}

// The reading and writing rule every client applies to a line, with the Western and the Cyrillic
// code page as legacy code page.
TEST(StoreText, ReadsAndWritesLineByLine)
{
    // A second legacy page checks that the rule depends on which characters the page holds.
    const text::Codec cyrillic(*platform::CodePage::make(1251));
    struct Case {
        const char* what;
        const text::Codec& codec;
        QByteArray bytes;
        const char* text;  // UTF-8
        bool written;      // `text` is written as exactly `bytes`
    };
    // Reading takes a line as UTF-8 when its bytes are valid UTF-8 and otherwise through the
    // legacy page. Writing uses the legacy page only when the text fits and those bytes would not
    // read as UTF-8, and UTF-8 otherwise. So Zoë on the Western page is read from UTF-8 but
    // written as legacy bytes (written is false), while on the Cyrillic page, which lacks the ë,
    // it is written as UTF-8.
    const Case cases[] = {
        {"plain", western, "Ann -- hi", "Ann -- hi", true},
        {"legacy accents", western, "Ren\xe9 -- Gr\xfc\xdf" "e aus K\xf6ln", "Ren\u00e9 -- Gr\u00fc\u00dfe aus K\u00f6ln", true},
        {"legacy euro sign", western, "\x80 5", "\u20ac 5", true},
        {"UTF-8 accents from another client", western, "Zo\xc3\xab", "Zo\u00eb", false},
        {"check mark and CJK", western, "\xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac", "\u2713 \u65e5\u672c", true},
        {"Cyrillic on a Western store", western, "\xd0\x9f\xd1\x80\xd0\xb8", "\u041f\u0440\u0438", true},
        {"Cyrillic on a Cyrillic store", cyrillic, "\xcf\xf0\xe8", "\u041f\u0440\u0438", true},
        {"accents on a Cyrillic store", cyrillic, "Zo\xc3\xab", "Zo\u00eb", true},
        // Legacy bytes that would read as UTF-8 ("\xc3\xa9" is "\u00e9" there) go as UTF-8.
        {"text whose legacy bytes are UTF-8", western, "\xc3\x83\xc2\xa9", "\u00c3\u00a9", true},
        {"a CR inside a line", western, "a\rb", "a\rb", true},
    };
    // Every case must also survive encode then decode, including those whose written bytes differ
    // from the bytes read.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.codec.decodeLine(c.bytes), text) << c.what;
        if (c.written) {
            EXPECT_EQ(str(c.codec.encodeLine(text)), str(c.bytes)) << c.what;
        }
        EXPECT_EQ(c.codec.decodeLine(c.codec.encodeLine(text)), text) << c.what;
        EXPECT_FALSE(c.codec.encodeLine(text).contains('\x1a')) << c.what;
    }
    // A whole file: each line by its own kind, line ends as they were.
    EXPECT_EQ(western.decode("Zo\xc3\xab\r\nRen\xe9\nx"), QString::fromUtf8("Zo\u00eb\r\nRen\u00e9\nx"));
}

// An administrator's box: unedited lines keep their bytes and line ends; edited and new lines are
// written by the rule with CR LF.
TEST(StoreText, EditedTextKeepsTheBytesOfLinesNobodyChanged)
{
    // A mix of an LF line end, CR LF ends, a UTF-8 line, a legacy line, a line of raw bytes, and a
    // final line end.
    const QByteArray mixed = "a\nZo\xc3\xab\r\nRen\xe9\r\n\xff\xfe\r\n";
    struct Case {
        const char* what;
        QByteArray read;
        QStringList edited;  // nothing: as read
        QByteArray saved;
    };
    const QString rene = QString::fromUtf8("Ren\u00e9");
    const QString zoe = QString::fromUtf8("Zo\u00eb");
    // Lines equal to what was read keep their original bytes and line ends. Changed or inserted
    // lines are encoded by the rule and end in CR LF. A trailing "" stands for the final line end,
    // so leaving it out drops that end. A line added after an unterminated last line gives that
    // line a CR LF first.
    const Case cases[] = {
        {"unedited", mixed, {}, mixed},
        {"unedited, no final line end", "a\nb\r\nc", {}, "a\nb\r\nc"},
        {"empty", "", {}, ""},
        {"a line changed", mixed, {"a", zoe, rene + "!", "\u00ff\u00fe", ""}, "a\nZo\xc3\xab\r\nRen\xe9!\r\n\xff\xfe\r\n"},
        {"a line put in front", "a\nb", {"new", "a", "b"}, "new\r\na\nb"},
        {"a line added after the last", "a\nb", {"a", "b", "c"}, "a\nb\r\nc"},
        {"a line removed", mixed, {"a", rene, QString::fromLatin1("\xff\xfe"), ""}, "a\nRen\xe9\r\n\xff\xfe\r\n"},
        {"the final line end removed", "a\r\nb\r\n", {"a", "b"}, "a\r\nb"},
        {"a line typed with characters the code page lacks", "a", {"a", "\u2713"}, "a\r\n\xe2\x9c\x93"},
    };
    for (const Case& c : cases) {
        const text::EditableText read(c.read, western);
        // An empty `edited` list means saving the box unedited, using read.lines().
        const QStringList edited = c.edited.isEmpty() ? read.lines() : c.edited;
        EXPECT_EQ(str(read.bytes(edited, western)), str(c.saved)) << c.what;
    }
    // Unlike text::lines, the editable lines keep a trailing "" for the final line end.
    EXPECT_EQ(text::EditableText(mixed, western).lines(),
              (QStringList{"a", zoe, rene, QString::fromLatin1("\xff\xfe"), ""}));
}

} // namespace
