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
    if (key.endsWith('.') || key.endsWith(' '))
        return QStringLiteral("it ends with a dot or a blank");
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(key).hasMatch())
        return QStringLiteral("it is a name reserved for a device");
    return {};
}

} // namespace

QString keyProblem(const QString& key, KeyKind kind)
{
    const QString reason = reasonFor(key);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("The %1 \"%2\" cannot be used: %3.").arg(kindName(kind), key, reason);
}

void checkKey(const QString& key, KeyKind kind)
{
    const QString problem = keyProblem(key, kind);
    if (!problem.isEmpty())
        throw StoreError(problem);
}

} // namespace store
