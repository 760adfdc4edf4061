/*
 * Turns transcript lines and member entries into one-line JSON objects. Each parsed piece and the
 * raw text are quoted by jsonString before object sees them, so object adds quotes only to the
 * names. It then joins the pairs with commas and ends the object with a newline. kindName gives
 * the word for the line's kind.
 */
#include "cli/JsonLines.h"

#include "store/RoomFiles.h"

#include <QStringList>

#include <utility>

namespace cli {

namespace {

QString jsonString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                 c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            quoted += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

QString object(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QStringList members;
    for (const auto& [name, value] : fields)
        members.append(jsonString(QLatin1String(name)) + ':' + value);
    return '{' + members.join(',') + "}\n";
}

// Any value not named in the switch also ends as "message".
QString kindName(store::rooms::TranscriptLine::Kind kind)
{
    using Kind = store::rooms::TranscriptLine::Kind;
    switch (kind) {
    case Kind::Joined: return QStringLiteral("joined");
    case Kind::Left: return QStringLiteral("left");
    case Kind::Created: return QStringLiteral("created");
    case Kind::Cleared: return QStringLiteral("cleared");
    case Kind::Message: break;
    }
    return QStringLiteral("message");
}

} // namespace

QString transcriptLineJson(const QString& room, const QString& line, const QDateTime& time)
{
    const store::rooms::TranscriptLine parsed = store::rooms::parseTranscriptLine(line);
    return object({{"room", jsonString(room)},
                   {"nick", jsonString(parsed.nickname)},
                   {"text", jsonString(parsed.text)},
                   {"kind", jsonString(kindName(parsed.kind))},
                   {"raw", jsonString(line)},
                   {"time", jsonString(time.toString(Qt::ISODateWithMs))}});
}

QString memberJson(const QString& room, const QString& entry)
{
    const store::rooms::MemberEntry parsed = store::rooms::parseMemberEntry(entry);
    return object({{"room", jsonString(room)},
                   {"nick", jsonString(parsed.nickname)},
                   {"login", jsonString(parsed.loginName)},
                   {"raw", jsonString(entry)}});
}

} // namespace cli
