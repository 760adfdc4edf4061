#pragma once

#include <QDateTime>
#include <QString>

namespace cli {

// One JSON object a line, for programs that read parlo-cli's output. Every character a terminal
// could act on (control characters, line breaks, direction marks) is written as a \u escape, so the
// object is one line whose text is shown harmlessly, and a JSON reader still gets the text exactly.

// {"room":…,"nick":…,"text":…,"kind":"message"|"joined"|"left"|"created"|"cleared","raw":…,"time":…}
QString transcriptLineJson(const QString& room, const QString& line, const QDateTime& time);
// {"room":…,"nick":…,"login":…,"raw":…}
QString memberJson(const QString& room, const QString& entry);

} // namespace cli
