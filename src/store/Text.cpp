#include "store/Text.h"

namespace store::text {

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

} // namespace store::text
