#include "store/Text.h"

#include <algorithm>

namespace store::text {

namespace {

bool breaksTheLine(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:  // C0 and C1 controls (CR, LF, tab, NEL ...) and DEL
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> result;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            result.append(bytes.mid(start));
            break;
        }
        qsizetype lineEndsAt = end;
        if (lineEndsAt > start && bytes.at(lineEndsAt - 1) == '\r')
            --lineEndsAt;
        result.append(bytes.mid(start, lineEndsAt - start));
        start = end + 1;
    }
    return result;
}

QByteArray firstLine(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    return lines(end < 0 ? bytes : bytes.left(end + 1)).value(0);
}

QByteArray inFront(const QByteArray& line, const QByteArray& old)
{
    return line + lineEnd + old;
}

bool isOneLine(const QString& text)
{
    return std::none_of(text.begin(), text.end(), breaksTheLine);
}

QString oneLineProblem(const QString& text, const QString& boxName)
{
    if (isOneLine(text))
        return {};
    return QStringLiteral("The %1 can only be one line: it must not hold a line break or any other control "
                          "character (a paste may bring them along). Nothing was saved; please correct it.")
        .arg(boxName);
}

QString asOneLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (!breaksTheLine(c)) {
            line.append(c);
            inRun = false;
        } else if (!inRun) {
            line.append(QLatin1Char(' '));
            inRun = true;
        }
    }
    return line;
}

} // namespace store::text
