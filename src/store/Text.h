#pragma once

#include <QByteArray>
#include <QList>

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

} // namespace store::text
