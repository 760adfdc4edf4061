#include "QtPrinters.h"
#include "ui/TranscriptView.h"

#include <QCoreApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ui::TranscriptView;

// Lines "<prefix><n>" for n from `from` down to 1, newest first, each with CR LF.
QByteArray numbered(const QByteArray& prefix, int from, int to = 1)
{
    QByteArray bytes;
    for (int i = from; i >= to; --i)
        bytes += prefix + QByteArray::number(i) + "\r\n";
    return bytes;
}

class TranscriptViewTest : public testing::Test {
protected:
    TranscriptView view{[this](const QByteArray& line) {
        largestDecoded = std::max(largestDecoded, line.size());
        return QString::fromLatin1(line);
    }};
    qsizetype largestDecoded = 0;

    // What a view that never saw the earlier states shows for the same file.
    QString freshlyShown(const QByteArray& transcript)
    {
        TranscriptView fresh{[](const QByteArray& line) { return QString::fromLatin1(line); }};
        fresh.setLimits(view.limits());
        fresh.showWhole(transcript);
        return fresh.toPlainText();
    }
};

TEST_F(TranscriptViewTest, ShowsASmallTranscriptWholeNewestFirst)
{
    view.showWhole("Bob -- hi\r\nAnn -- hello\r\n -- Chatroom created by Ann --");
    EXPECT_EQ(view.toPlainText(), "Bob -- hi\nAnn -- hello\n -- Chatroom created by Ann --");
    EXPECT_EQ(view.bytesNotShown(), 0);
    EXPECT_EQ(view.textCursor().position(), 0);
}

TEST_F(TranscriptViewTest, AHugeTranscriptShowsItsNewestLinesAndSaysHowMuchMoreTheFileHolds)
{
    struct Case {
        const char* name;
        TranscriptView::Limits limits;
        int linesShown;
    };
    const QByteArray transcript = numbered("line ", 2000);  // "line 2000\r\n" ... "line 1\r\n"
    for (const Case& c : {Case{"by lines", {10, 1 << 20, 100}, 10}, Case{"by bytes", {1000, 50, 100}, 4}}) {
        SCOPED_TRACE(c.name);
        view.setLimits(c.limits);
        view.showWhole(transcript);
        const QStringList shown = view.toPlainText().split('\n');
        ASSERT_EQ(shown.size(), c.linesShown + 1);
        EXPECT_EQ(shown.first(), "line 2000");
        EXPECT_EQ(shown[c.linesShown - 1], "line " + QString::number(2000 - c.linesShown + 1));
        const qsizetype shownBytes = numbered("line ", 2000, 2000 - c.linesShown + 1).size();
        EXPECT_EQ(view.bytesNotShown(), transcript.size() - shownBytes);
        EXPECT_TRUE(shown.last().endsWith(" older not shown")) << shown.last().toStdString();
        EXPECT_TRUE(shown.last().contains(QLocale().formattedDataSize(transcript.size() - shownBytes, 1,
                                                                         QLocale::DataSizeTraditionalFormat)));
    }
}

TEST_F(TranscriptViewTest, AnOverlongLineShowsItsBeginningWithAMarkAndIsNeverDecodedWhole)
{
    view.setLimits({1000, 1 << 20, 100});
    const QByteArray longLine = QByteArray(10'000'000, 'a');
    view.showWhole("short\r\n" + longLine + "\r\nlast");
    const QStringList shown = view.toPlainText().split('\n');
    // A first line longer than all the bytes allowed still shows; the older lines go below the note.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "short");
    EXPECT_TRUE(shown[1].endsWith(" older not shown"));
    EXPECT_LE(largestDecoded, 400);

    view.showWhole(longLine);
    const QString line = view.toPlainText();
    EXPECT_TRUE(line.startsWith(QString(100, 'a') + " "));
    EXPECT_TRUE(line.contains("line cut")) << line.toStdString();
    EXPECT_EQ(view.bytesNotShown(), 0);
    EXPECT_EQ(view.document()->blockCount(), 1);
    EXPECT_LE(largestDecoded, 400);
}

TEST_F(TranscriptViewTest, ALineShowsAsOneLineWhateverItHolds)
{
    view.showWhole(QByteArray("one\rtwo\r\n") + "three\r\n");
    EXPECT_EQ(view.document()->blockCount(), 2);
    EXPECT_EQ(view.document()->firstBlock().text(), QString("one") + QChar::ReplacementCharacter + "two");
}

// A new head inserted shows exactly what showing the whole new file would: the same lines, the
// same cut lines, the same note, while the oldest lines beyond the limits go.
TEST_F(TranscriptViewTest, InsertingAHeadShowsWhatTheWholeFileWould)
{
    struct Case {
        const char* name;
        TranscriptView::Limits limits;
        QByteArray start;
        QList<QByteArray> heads;
    };
    const QByteArray longLine = QByteArray(5000, 'z') + "\r\n";
    const QList<Case> cases = {
        {"small", {}, "a\r\nb", {"c\r\n", "e\r\nd\r\n"}},
        {"from empty", {}, "", {"a\r\n", "b\r\n"}},
        {"beyond the line limit", {5, 1 << 20, 100}, numbered("old ", 4), {"n1\r\n", "n3\r\nn2\r\n", numbered("m", 9)}},
        {"beyond the byte limit", {100, 40, 100}, numbered("old ", 9), {"n1\r\n", "n2\r\n", numbered("m", 30)}},
        {"a head with an overlong line", {5, 1 << 20, 100}, numbered("old ", 3), {longLine, "n\r\n" + longLine}},
        {"a file that ended with a line end", {}, "a\r\n", {"b\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.setLimits(c.limits);
        QByteArray file = c.start;
        view.showWhole(file);
        for (const QByteArray& head : c.heads) {
            file.prepend(head);
            view.insertHead(file, head.size());
            EXPECT_EQ(view.toPlainText(), freshlyShown(file));
        }
    }
}

TEST_F(TranscriptViewTest, AReaderAtTheTopSeesTheNewLinesAndOneFurtherDownKeepsHisPlace)
{
    view.resize(300, 120);
    view.show();
    QByteArray file = numbered("line ", 200);
    view.showWhole(file);
    const auto topLine = [this] { return view.cursorForPosition({5, 5}).block().text(); };
    EXPECT_EQ(topLine(), "line 200");

    file.prepend("new 1\r\n");
    view.insertHead(file, 7);
    EXPECT_EQ(topLine(), "new 1");

    view.verticalScrollBar()->setValue(50);
    const QString reading = topLine();
    ASSERT_NE(reading, "new 1");
    file.prepend("new 3\r\nnew 2\r\n");
    view.insertHead(file, 14);
    EXPECT_EQ(topLine(), reading);
    EXPECT_EQ(view.document()->firstBlock().text(), "new 3");
}

// The reader scrolls past the oldest line shown: the next older lines come in below it, as many at a
// time as one change may show, until the whole file shows; lines arriving meanwhile keep them.
TEST_F(TranscriptViewTest, ScrollingPastTheOldestLineBringsOlderOnesInUntilTheWholeFileShows)
{
    view.setLimits({10, 1 << 20, 100});
    view.resize(300, 120);
    view.show();
    QByteArray file = numbered("line ", 35);
    view.showWhole(file);
    EXPECT_EQ(view.linesShown(), 10);
    for (const int shown : {20, 30, 35}) {
        largestDecoded = 0;
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        EXPECT_EQ(view.linesShown(), shown);
        EXPECT_LE(largestDecoded, qsizetype(sizeof("line 35")));
    }
    EXPECT_EQ(view.bytesNotShown(), 0);
    EXPECT_EQ(view.toPlainText(), QString::fromLatin1(file.trimmed()).replace("\r\n", "\n"));

    // A new line keeps to what the reader brought in: the oldest goes, and can be brought in again.
    view.verticalScrollBar()->setValue(0);
    file.prepend("new\r\n");
    view.insertHead(file, 5);
    EXPECT_EQ(view.linesShown(), 35);
    EXPECT_TRUE(view.toPlainText().startsWith("new\nline 35\n"));
    EXPECT_EQ(view.bytesNotShown(), qsizetype(sizeof("line 1\r\n") - 1));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.toPlainText().endsWith("\nline 2\nline 1"));
}

TEST_F(TranscriptViewTest, ANoticeReplacesTheTranscript)
{
    view.setLimits({2, 1 << 20, 100});
    view.showWhole(numbered("line ", 5));
    view.showNotice("Please wait while you are logged out...");
    EXPECT_EQ(view.toPlainText(), "Please wait while you are logged out...");
    EXPECT_EQ(view.bytesNotShown(), 0);
    // Lines arriving after a notice replace it.
    view.insertHead("a\r\n", 3);
    EXPECT_EQ(view.toPlainText(), "a");
}

} // namespace
