/*
 * Counts wrong room passwords in an INI file in the scratch folder, under a hashed key for each
 * server, login name and room. When no scratch folder is found, file_ stays empty and both load
 * and save do nothing.
 */
#include "cli/PasswordFailures.h"

#include "platform/Locations.h"

#include <QCryptographicHash>
#include <QSettings>

namespace cli {

PasswordFailures::PasswordFailures(const QString& server, const QString& loginName)
{
    QString error;
    const QString folder = platform::scratchFolder(&error);
    if (!folder.isEmpty())
        file_ = folder + QStringLiteral("/room-password-failures.ini");
    store_ = server + '\n' + loginName;
}

QString PasswordFailures::key(const QString& room) const
{
    // Names as hashes: any name is a valid key, and the file tells nobody which rooms were tried.
    const QByteArray name = (store_ + '\n' + room.toCaseFolded()).toUtf8();
    // The key is a SHA-256 digest in hex, 64 characters long. Because the room name is case-folded
    // first, rooms whose names differ only in case share one key.
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex());
}

QHash<QString, int> PasswordFailures::load(const QString& room) const
{
    if (file_.isEmpty())
        return {};
    const int failures = QSettings(file_, QSettings::IniFormat).value(key(room), 0).toInt();
    // A missing key reads as 0, and a count of zero or less gives an empty hash.
    if (failures <= 0)
        return {};
    return {{room.toCaseFolded(), failures}};
}

void PasswordFailures::save(const QString& room, int failures) const
{
    if (file_.isEmpty())
        return;
    QSettings settings(file_, QSettings::IniFormat);
    if (failures > 0)
        settings.setValue(key(room), failures);
    else
        settings.remove(key(room));
}

} // namespace cli
