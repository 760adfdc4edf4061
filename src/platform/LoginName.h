#pragma once

#include <QString>

namespace platform {

// The name the system knows the logged-on user by: it keys the user record and ends every member
// entry. Taken from the account database, since getlogin() fails without a terminal and $USER can
// be set to anything.
QString loginName();

} // namespace platform
