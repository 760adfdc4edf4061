/*
 * Tests that store::text::compare, given a Seen record of an earlier transcript, classifies the
 * current bytes as Unchanged, NewHead or Replaced and returns the head of new lines. Each
 * parameterized case runs twice: once on whole files, and once on only the first seenPrefixSize
 * bytes of the old file and the first headSize + seenPrefixSize bytes of the new one, with the
 * full sizes passed separately. Separate tests cover an empty Seen, a new start too short to reach
 * the old prefix, and what Seen::of keeps.
 */
#include "QtPrinters.h"
#include "store/TranscriptChange.h"

#include <gtest/gtest.h>

namespace {

using store::text::compare;
using store::text::seenPrefixSize;
using store::text::Seen;
using Kind = store::text::TranscriptChange::Kind;

// Numbered lines, newest first, `count` of them of `width` bytes each (CR LF included).
QByteArray lines(int count, int width = 32, char fill = 'x')
{
    QByteArray bytes;
    // Counts down so the highest number comes first. With width 32 and i = 7, "7 -- " is 5 bytes,
    // padded with 25 fill bytes plus CR LF to 32.
    for (int i = count; i > 0; --i) {
        QByteArray line = QByteArray::number(i) + " -- ";
        line += QByteArray(width - 2 - line.size(), fill) + "\r\n";
        bytes += line;
    }
    return bytes;
}

struct Case {
    const char* name;
    QByteArray before;
    QByteArray now;
    Kind kind;
    QByteArray head;
};

// Whole 32-byte lines, so the size is seenPrefixSize rounded down to a multiple of 32.
const QByteArray exactlyKept = lines(seenPrefixSize / 32);
const QByteArray longer = lines(1000);

class TranscriptChangeTest : public testing::TestWithParam<Case> {};

TEST_P(TranscriptChangeTest, TellsANewHeadFromAReplacement)
{
    const Case& c = GetParam();
    const auto change = compare(Seen::of(c.before), c.now);
    EXPECT_EQ(change.kind, c.kind);
    EXPECT_EQ(change.head(c.now), c.head);
    // Keeping only the beginning of the new file is enough too, as long as it reaches past the head.
    const QByteArray nowStart = c.now.left(change.headSize + seenPrefixSize);
    // The old file is cut to its kept prefix and its real size is passed alongside, as a stored
    // Seen would hold it.
    EXPECT_EQ(compare(Seen::of(c.before.left(seenPrefixSize), c.before.size()), nowStart, c.now.size()).kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Transcripts, TranscriptChangeTest,
    testing::Values(
        Case{"Same", "b\r\na", "b\r\na", Kind::Unchanged, ""},
        Case{"OneLineInFront", "b\r\na", "c\r\nb\r\na", Kind::NewHead, "c\r\n"},
        Case{"SeveralLinesInFront", "b\r\na", "e\r\nd\r\nc\r\nb\r\na", Kind::NewHead, "e\r\nd\r\nc\r\n"},
        Case{"BareLineFeedEndsAHeadToo", "a", "b\na", Kind::NewHead, "b\n"},
        Case{"OldFileEmptyNewLine", "", "a\r\n", Kind::NewHead, "a\r\n"},
        Case{"OldFileEmptyNewTextWithoutLineEnd", "", "a", Kind::Replaced, ""},
        Case{"HeadNotEndingAtALineEnd", "b\r\na", "xb\r\na", Kind::Replaced, ""},
        Case{"Cleared", "b\r\na", " -- cleared --", Kind::Replaced, ""},
        Case{"EditedBelowTheNewHead", "b\r\na", "c\r\nB\r\na", Kind::Replaced, ""},
        Case{"SameSizeOtherText", "b\r\na", "c\r\na", Kind::Replaced, ""},
        Case{"EmptiedOut", "b\r\na", "", Kind::Replaced, ""},
        Case{"PostWhenExactlyTheKeptSize", exactlyKept, "new\r\n" + exactlyKept, Kind::NewHead, "new\r\n"},
        Case{"PostOnALongFile", longer, "n2\r\nn1\r\n" + longer, Kind::NewHead, "n2\r\nn1\r\n"},
        // Starts with the same kept bytes but is shorter: a replacement, never a growth.
        Case{"ReplacedByAShorterOneWithTheSameBeginning", longer, longer.left(seenPrefixSize + 100), Kind::Replaced,
             ""},
        Case{"ReplacedByALongerOneWithAnotherBeginning", longer, "n\r\n" + lines(1000, 32, 'y'), Kind::Replaced,
             ""}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TranscriptChange, NothingSeenYetIsAReplacementEvenOfNothing)
{
    // A default Seen has seen nothing, so even an empty file counts as replaced.
    EXPECT_EQ(compare(Seen{}, "").kind, Kind::Replaced);
    EXPECT_EQ(compare(Seen{}, "a\r\n").kind, Kind::Replaced);
}

TEST(TranscriptChange, TooLittleOfTheNewFileToSeeTheOldBeginningIsAReplacement)
{
    const QByteArray now = "new\r\n" + longer;
    // "new\r\n" is 5 bytes, so this start ends one byte before the old prefix would be fully
    // visible after the head.
    EXPECT_EQ(compare(Seen::of(longer), now.left(5 + seenPrefixSize - 1), now.size()).kind, Kind::Replaced);
}

TEST(TranscriptChange, KeepsOnlyTheBeginning)
{
    const Seen seen = Seen::of(longer);
    EXPECT_EQ(seen.prefix, longer.left(seenPrefixSize));
    EXPECT_EQ(seen.size, longer.size());
}

} // namespace
