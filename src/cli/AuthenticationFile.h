#pragma once

#include "store/SmbFileSystem.h"

#include <QString>

#include <optional>

namespace cli {

// A share login kept in a file, in the form other SMB command-line clients read:
//   username = NAME
//   password = PASSWORD
//   domain   = DOMAIN
// Blank lines and lines starting with '#' or ';' are passed over. The file must belong to the user
// and be readable by nobody else, since it holds a password; otherwise it is refused, unread.
// Nothing, with the reason in `problem`, when it cannot be used.
std::optional<store::SmbCredentials> readAuthenticationFile(const QString& fileName, QString& problem);

} // namespace cli
