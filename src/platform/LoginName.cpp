/*
 * Looks up the effective user's account name and strips any domain and realm parts from it.
 */
#include "platform/LoginName.h"

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString loginName()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return bareAccountName(QString::fromLocal8Bit(entry->pw_name));
    return QString::number(geteuid());
}

QString bareAccountName(const QString& account)
{
    QString bare = account.mid(account.lastIndexOf('\\') + 1);
    const qsizetype realm = bare.indexOf('@');
    if (realm >= 0)
        bare.truncate(realm);
    return bare.isEmpty() ? account : bare;
}

} // namespace platform
