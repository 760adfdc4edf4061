#pragma once

#include "platform/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace store::text {

inline const QByteArray lineEnd = QByteArrayLiteral("\r\n");

// The lines of a file as a line-by-line reader takes them: a line ends at CR LF (a bare LF, as an
// editor on this platform may leave, counts too, and loses any CR before it). The text after the
// last line end is a last line when it is not empty; an empty file has no lines.
QList<QByteArray> lines(const QByteArray& bytes);

// The first line, without its line end; empty for an empty file.
QByteArray firstLine(const QByteArray& bytes);

// `line`, one CR LF, then `old` exactly as it was read: not re-split, re-encoded or normalised.
QByteArray inFront(const QByteArray& line, const QByteArray& old);

// What a text typed into a one-line box may hold, as every piece of text that goes into a file as
// (part of) one line: no line break (CR, LF, or the Unicode line, paragraph and next-line breaks) and
// no other control character, since each client reads files line by line and would see it as
// the start of another line, or as bytes no line of ours holds.
bool isOneLine(const QString& text);

// Empty for a one-line text; otherwise the message for the user, naming the box by `boxName`
// ("nickname").
QString oneLineProblem(const QString& text, const QString& boxName);

// The text as one line, as a message pasted in several lines is posted: each run of line breaks
// and other control characters becomes one blank.
QString asOneLine(const QString& text);

// Text from the share shown somewhere that would act on a control character (a terminal, a desktop
// notice): each character a one-line text may not hold is shown as U+FFFD instead.
QString withStandIns(QString text);

// Text from the share shown on a screen beside other text (a line, a member entry, a notice): as
// withStandIns(), and besides unable to change how what follows it is shown. Direction controls
// that are not closed within the text (or close what the text did not open) are dropped, a run of
// combining marks keeps its first few (a long stack draws over the lines around it), and a text
// that holds right-to-left characters or direction controls comes between U+2068 and U+2069, which
// keep its direction to itself. For display only: files keep their bytes.
QString isolated(const QString& text);

// True when `line` is valid UTF-8 and holds a byte above 0x7F: a line no legacy code page client
// writes by accident.
bool isUtf8WithHighBytes(const QByteArray& line);

// How every client reads and writes a line of the shared files, whatever its own locale. Windows
// clients write their ANSI code page (the legacy code page); clients of this program write a line
// in it too when it holds every character of the line, and as UTF-8 otherwise, so nothing is lost:
//  - reading: a line that is valid UTF-8 with a byte above 0x7F is UTF-8, any other line is in
//    the legacy code page;
//  - writing: the legacy code page when that reads back as the same text, else UTF-8 (no stand-in
//    byte such as 0x1A is ever written for a character the code page lacks).
class Codec {
public:
    explicit Codec(platform::CodePage legacy) : legacy_(std::move(legacy)) {}

    const platform::CodePage& legacy() const { return legacy_; }

    QString decodeLine(const QByteArray& line) const;
    QByteArray encodeLine(const QString& line) const;
    // A whole file, each line read by itself; line ends stay as they are.
    QString decode(const QByteArray& bytes) const;

private:
    platform::CodePage legacy_;
};

// A file's text as an administrator edits it in a box: its lines, and the bytes each line came with.
// Lines here are what a box shows: the text between line ends, and the text after the last line end
// (empty when the file ends with one) as the last line.
class EditableText {
public:
    // Nothing read: one empty line.
    EditableText() = default;
    EditableText(const QByteArray& bytes, const Codec& codec);

    const QStringList& lines() const { return lines_; }

    // The file's bytes for `edited`: a line the administrator left as it was keeps its bytes and its
    // line end, exactly; a new or changed line is written by `codec` and ends with CR LF. The last
    // line gets no line end. The lines read, unchanged, give back the bytes read.
    QByteArray bytes(const QStringList& edited, const Codec& codec) const;

private:
    QStringList lines_{QString()};
    QList<QByteArray> raw_{QByteArray()};
    QList<QByteArray> ends_{QByteArray()};
};

} // namespace store::text
