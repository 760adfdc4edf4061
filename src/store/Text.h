#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

} // namespace store::text
