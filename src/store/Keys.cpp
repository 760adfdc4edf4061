#include "store/Keys.h"

#include "store/StoreError.h"

#include <QRegularExpression>

namespace store {

namespace {

QString kindName(KeyKind kind)
{
    switch (kind) {
    case KeyKind::RoomName:
        return QStringLiteral("room name");
    case KeyKind::LoginName:
        return QStringLiteral("login name");
    case KeyKind::UserName:
        return QStringLiteral("user name");
    }
    return QStringLiteral("name");
}

// Characters that change how text around them is shown without being seen themselves: bidi
// controls, zero-width characters and the other format characters. In a name they make a twin of
// another name, or turn a name round on screen.
bool isInvisibleFormatCharacter(uint c)
{
    return QChar::category(c) == QChar::Other_Format;
}

QString reasonFor(const QString& key)
{
    if (key == "." || key == "..")
        return QStringLiteral("it names a folder");
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("it contains a control character");
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return QStringLiteral("it contains the character %1").arg(c);
    }
    for (const uint c : key.toUcs4()) {
        if (isInvisibleFormatCharacter(c))
            return QStringLiteral("it contains the invisible character U+%1")
                .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    if (key.endsWith('.') || key.endsWith(' '))
        return QStringLiteral("it ends with a dot or a blank");
    // The superscript digits are the ones in the Windows code pages, which a Windows server also reserves.
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|CONIN\\$|CONOUT\\$|CLOCK\\$|COM[1-9\u00b9\u00b2\u00b3]|LPT[1-9\u00b9\u00b2\u00b3]) *(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(key).hasMatch())
        return QStringLiteral("it is a name reserved for a device");
    if (key.toUtf8().size() + keyExtension.toUtf8().size() + helperNameReserveBytes > longestFileNameBytes)
        return QStringLiteral("it is too long for a file name");
    return {};
}

// The key as the message quotes it: without characters that would change how the rest is shown.
QString shown(const QString& key)
{
    QString visible;
    for (const uint c : key.toUcs4()) {
        if (!isInvisibleFormatCharacter(c))
            visible += QStringView(QChar::fromUcs4(c));
    }
    return visible;
}

} // namespace

QString keyProblem(const QString& key, KeyKind kind)
{
    const QString reason = reasonFor(key);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The %1 \"%2\" cannot be used: %3.").arg(kindName(kind), shown(key), reason);
}

void checkKey(const QString& key, KeyKind kind)
{
    const QString problem = keyProblem(key, kind);
    if (!problem.isEmpty())
        throw StoreError(problem);
}

} // namespace store
