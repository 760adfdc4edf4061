#include "ui/TranscriptView.h"

#include "store/Text.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace ui {

namespace {

const QChar ellipsis(0x2026);

QString dataSize(qsizetype bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Characters that would start a new paragraph in the view, so that one line of the file would
// show as two: shown as the replacement character instead.
bool breaksParagraph(QChar c)
{
    return c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

} // namespace

struct TranscriptView::Lines {
    QStringList text;
    std::deque<qsizetype> bytes;
    qsizetype totalBytes = 0;
};

TranscriptView::TranscriptView(Decoder decoder, QWidget* parent) : QPlainTextEdit(parent), decode_(std::move(decoder))
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // Once the change that moved the view is over, and only where the reader is at the bottom of
    // a view that scrolls.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            const QScrollBar* scroll = verticalScrollBar();
            if (scroll->value() > 0 && scroll->value() == scroll->maximum())
                showOlder();
        }, Qt::QueuedConnection);
    });
}

QString TranscriptView::displayLine(QByteArrayView line) const
{
    const int limit = limits_.lineCharacters;
    // A character takes at most four bytes: enough bytes for `limit` characters, never the whole line.
    const bool mayBeCut = line.size() > qsizetype(limit);
    QByteArrayView shown = line;
    if (mayBeCut) {
        shown = line.first(std::min(line.size(), qsizetype(limit) * 4));
        // Never cut inside a UTF-8 character: the piece would no longer read as UTF-8.
        for (int back = 0; back < 3 && shown.size() < line.size() && (uchar(line[shown.size()]) & 0xC0) == 0x80; ++back)
            shown.chop(1);
    }
    QString text = decode_(shown.toByteArray());
    const bool cut = text.size() > limit;
    if (cut) {
        text.truncate(limit);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    for (QChar& c : text)
        if (breaksParagraph(c))
            c = QChar::ReplacementCharacter;
    // Whatever the line holds, it cannot reorder or draw over what is shown around it.
    text = store::text::isolated(text);
    if (cut)
        text += QStringLiteral(" %1 (line cut: %2 in all)").arg(ellipsis).arg(dataSize(line.size()));
    return text;
}

TranscriptView::Lines TranscriptView::displayLines(const QByteArray& bytes, qsizetype maxLines,
                                                   qsizetype maxBytes) const
{
    Lines lines;
    qsizetype start = 0;
    while (start < bytes.size() && qsizetype(lines.bytes.size()) < maxLines) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
        if (!lines.bytes.empty() && lines.totalBytes + (end - start) > maxBytes)
            break;
        qsizetype textEnd = newline < 0 ? end : newline;
        if (textEnd > start && bytes.at(textEnd - 1) == '\r')
            --textEnd;
        lines.text.append(displayLine(QByteArrayView(bytes).sliced(start, textEnd - start)));
        lines.bytes.push_back(end - start);
        lines.totalBytes += end - start;
        start = end;
    }
    return lines;
}

QString TranscriptView::olderNote() const
{
    return QStringLiteral("%1 %2 older not shown").arg(ellipsis, dataSize(bytesNotShown()));
}

void TranscriptView::fill(const QByteArray& transcript)
{
    Lines lines = displayLines(transcript, limits_.lines, limits_.bytes);
    transcript_ = transcript;
    maxLines_ = limits_.lines;
    maxBytes_ = limits_.bytes;
    shownLineBytes_ = std::move(lines.bytes);
    shownBytes_ = lines.totalBytes;
    fileSize_ = transcript.size();
    noteShown_ = bytesNotShown() > 0;
    if (noteShown_)
        lines.text.append(olderNote());
    setPlainText(lines.text.join(QLatin1Char('\n')));
    moveCursor(QTextCursor::Start);
}

void TranscriptView::showWhole(const QByteArray& transcript)
{
    fill(transcript);
}

void TranscriptView::showNotice(const QString& text)
{
    shownLineBytes_.clear();
    shownBytes_ = fileSize_ = 0;
    noteShown_ = false;
    transcript_.clear();
    setPlainText(text);
    moveCursor(QTextCursor::Start);
}

void TranscriptView::insertHead(const QByteArray& transcript, qsizetype headSize)
{
    const QByteArray head = QByteArray::fromRawData(transcript.constData(), headSize);
    Lines lines = displayLines(head, limits_.lines, limits_.bytes);
    if (lines.totalBytes < head.size() || (shownLineBytes_.empty() && !noteShown_)) {
        // The head alone fills the view, or nothing of the file showed before.
        fill(transcript);
        return;
    }
    // Writers only put lines in front: what is not shown is still the end of the file.
    transcript_ = transcript;
    QScrollBar* scroll = verticalScrollBar();
    const bool atTop = scroll->value() == scroll->minimum();
    const int oldTop = scroll->value();

    const QString text = lines.text.join(QLatin1Char('\n'));
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text + QLatin1Char('\n'));
    for (auto it = lines.bytes.rbegin(); it != lines.bytes.rend(); ++it)
        shownLineBytes_.push_front(*it);
    shownBytes_ += lines.totalBytes;
    fileSize_ = transcript.size();
    dropOldestBeyondLimits();
    cursor.endEditBlock();

    if (atTop) {
        scroll->setValue(scroll->minimum());
    } else {
        // Keep the lines the reader was looking at where they were.
        int insertedRows = 0;
        for (QTextBlock block = document()->firstBlock(); block.isValid() && block.blockNumber() < lines.text.size();
             block = block.next())
            insertedRows += std::max(1, block.lineCount());
        scroll->setValue(oldTop + insertedRows);
    }
    int position = 0;
    for (const QString& line : std::as_const(lines.text)) {
        announce(position, line);
        position += line.size() + 1;
    }
}

void TranscriptView::dropOldestBeyondLimits()
{
    qsizetype dropped = 0;
    while (shownLineBytes_.size() > 1 &&
           (qsizetype(shownLineBytes_.size()) > maxLines_ || shownBytes_ > maxBytes_)) {
        shownBytes_ -= shownLineBytes_.back();
        shownLineBytes_.pop_back();
        ++dropped;
    }
    const bool noteNeeded = bytesNotShown() > 0;
    if (!dropped && noteNeeded == noteShown_ && !noteShown_)
        return;
    // Everything below the last line kept goes: the dropped lines and the old note.
    const QTextBlock lastKept = document()->findBlockByNumber(int(shownLineBytes_.size()) - 1);
    QTextCursor cursor(document());
    cursor.setPosition(lastKept.position() + lastKept.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (noteNeeded)
        cursor.insertText(QLatin1Char('\n') + olderNote());
    noteShown_ = noteNeeded;
}

void TranscriptView::showOlder()
{
    const qsizetype notShown = bytesNotShown();
    if (notShown <= 0 || !noteShown_ || notShown > transcript_.size())
        return;
    // As much as one change may show; the file's own bytes, not a copy.
    const QByteArray older = QByteArray::fromRawData(transcript_.constData() + transcript_.size() - notShown, notShown);
    const Lines lines = displayLines(older, limits_.lines, limits_.bytes);
    maxLines_ += qsizetype(lines.bytes.size());
    maxBytes_ += lines.totalBytes;
    shownLineBytes_.insert(shownLineBytes_.end(), lines.bytes.begin(), lines.bytes.end());
    shownBytes_ += lines.totalBytes;
    // The lines take the note's place; a new note follows them while still more is older.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(lines.text.join(QLatin1Char('\n')));
    noteShown_ = bytesNotShown() > 0;
    if (noteShown_)
        cursor.insertText(QLatin1Char('\n') + olderNote());
    cursor.endEditBlock();
}

void TranscriptView::announce(int position, const QString& text)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextInsertEvent event(this, position, text);
    QAccessible::updateAccessibility(&event);
}

} // namespace ui
