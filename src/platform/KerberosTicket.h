#pragma once

#include <QString>

#include <optional>

namespace platform {

// Who the user's Kerberos ticket is for ("ann@EXAMPLE.COM"), where the default credential cache
// (KRB5CCNAME, else the system's default) holds a ticket-granting ticket of the user's own realm
// that has not expired: with one, a domain-joined machine logs in to a share without a password.
std::optional<QString> kerberosTicketHolder();

} // namespace platform
