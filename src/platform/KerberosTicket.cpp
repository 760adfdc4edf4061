/*
 * Returns the default credential cache's principal name, but only when that cache also holds an
 * unexpired ticket-granting ticket for the principal's own realm. A Session owns the context,
 * cache and principal, and its destructor frees whichever of them was obtained, so every early
 * return releases them in reverse order of acquisition.
 */
#include "platform/KerberosTicket.h"

#include <krb5.h>

#include <ctime>
#include <string_view>

namespace platform {

namespace {

// Frees what krb5 handed out, whichever way the check ends.
struct Session {
    krb5_context context = nullptr;
    krb5_ccache cache = nullptr;
    krb5_principal client = nullptr;

    ~Session()
    {
        if (client)
            krb5_free_principal(context, client);
        if (cache)
            krb5_cc_close(context, cache);
        if (context)
            krb5_free_context(context);
    }
};

std::string_view view(const krb5_data& data)
{
    return {data.data, data.length};
}

// krbtgt/REALM@REALM of the client's own realm: a ticket for another realm or another service
// does not get a share's ticket for the user.
bool isOwnTicketGrantingTicket(const krb5_principal client, const krb5_principal server)
{
    // The server must have exactly two components, "krbtgt" and then the client's realm, and its
    // own realm must equal the client's. For a client a@B, krbtgt/B@B matches, while krbtgt/C@B
    // and krbtgt/B@C do not.
    return server->length == 2 && view(server->data[0]) == "krbtgt" && view(server->data[1]) == view(client->realm) &&
           view(server->realm) == view(client->realm);
}

} // namespace

std::optional<QString> kerberosTicketHolder()
{
    Session session;
    if (krb5_init_context(&session.context) != 0)
        return std::nullopt;
    if (krb5_cc_default(session.context, &session.cache) != 0)
        return std::nullopt;
    if (krb5_cc_get_principal(session.context, session.cache, &session.client) != 0)
        return std::nullopt;
    krb5_cc_cursor cursor;
    if (krb5_cc_start_seq_get(session.context, session.cache, &cursor) != 0)
        return std::nullopt;
    // Ticket end times are seconds, like time(), so comparing endtime with now tells whether a
    // ticket is still valid.
    const auto now = static_cast<krb5_timestamp>(std::time(nullptr));
    bool found = false;
    krb5_creds credentials;
    // The loop stops at the first ticket that matches. Each credential read is freed before the
    // next one is read, the matching one included, since only the flag is kept.
    while (!found && krb5_cc_next_cred(session.context, session.cache, &cursor, &credentials) == 0) {
        found = isOwnTicketGrantingTicket(session.client, credentials.server) && credentials.times.endtime > now;
        krb5_free_cred_contents(session.context, &credentials);
    }
    // The sequence is ended whatever the loop found, before the name is built.
    krb5_cc_end_seq_get(session.context, session.cache, &cursor);
    if (!found)
        return std::nullopt;
    char* name = nullptr;
    if (krb5_unparse_name(session.context, session.client, &name) != 0)
        return std::nullopt;
    const QString holder = QString::fromUtf8(name);
    krb5_free_unparsed_name(session.context, name);
    return holder;
}

} // namespace platform
