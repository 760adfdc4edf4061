#pragma once

#include "store/SmbFileSystem.h"

#include <QString>

#include <optional>
#include <utility>

namespace cli {

// A share login kept in a file, in the form other SMB command-line clients read:
//   username = NAME
//   password = PASSWORD
//   domain   = DOMAIN
// Blank lines and lines starting with '#' or ';' are passed over. The file must belong to the user
// and be readable by nobody else, since it holds a password; otherwise it is refused, unread.
// Nothing, with the reason in `problem`, when it cannot be used.
std::optional<store::SmbCredentials> readAuthenticationFile(const QString& fileName, QString& problem);

// The login of an authentication file, offered to every share before guest or a Kerberos ticket, as
// the desktop keyring offers a remembered one; nothing is ever written back.
class AuthenticationFileLogin : public store::SmbKeyring {
public:
    explicit AuthenticationFileLogin(store::SmbCredentials credentials) : credentials_(std::move(credentials)) {}
    std::optional<store::SmbCredentials> load(const QString&) override { return credentials_; }
    void save(const QString&, const store::SmbCredentials&) override {}
    void forget(const QString&) override {}

private:
    store::SmbCredentials credentials_;
};

} // namespace cli
