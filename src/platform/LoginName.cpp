#include "platform/LoginName.h"

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString loginName()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

} // namespace platform
