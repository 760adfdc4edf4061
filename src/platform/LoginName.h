#pragma once

#include <QString>

namespace platform {

// The name the system knows the logged-on user by: it keys the user record and ends every member
// entry. Taken from the account database, since getlogin() fails without a terminal and $USER can
// be set to anything.
QString loginName();

// The account name alone, without a leading "DOMAIN\" or a trailing "@realm" that domain-joined
// machines add; a name that would be nothing without them stays as it is.
QString bareAccountName(const QString& account);

} // namespace platform
