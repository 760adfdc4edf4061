/*
 * Writes a FILE credential cache with krb5 for the fixed client principal, with one credential per
 * Ticket sharing a static key and placeholder ticket bytes. The constructor then points KRB5CCNAME
 * at it, and the destructor restores or unsets the earlier value.
 */
#include "KerberosCache.h"

#include <krb5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace {

void check(krb5_error_code code, const char* what)
{
    // A krb5 error is recorded as a test failure, but the sequence goes on.
    if (code != 0)
        ADD_FAILURE() << "krb5 " << what << " failed: " << code;
}

void write(const QString& path, const QList<FakeCredentialCache::Ticket>& tickets)
{
    krb5_context context = nullptr;
    check(krb5_init_context(&context), "init");
    krb5_ccache cache = nullptr;
    check(krb5_cc_resolve(context, ("FILE:" + path).toUtf8().constData(), &cache), "resolve");
    krb5_principal client = nullptr;
    check(krb5_parse_name(context, "ann@PARLO.TEST", &client), "parse client");
    check(krb5_cc_initialize(context, cache, client), "initialize");
    static krb5_octet key[32] = {};
    static char ticketBytes[] = "not a real ticket";
    const auto now = static_cast<krb5_timestamp>(std::time(nullptr));
    for (const FakeCredentialCache::Ticket& ticket : tickets) {
        krb5_creds credentials{};
        credentials.client = client;
        check(krb5_parse_name(context, ticket.server.toUtf8().constData(), &credentials.server), "parse server");
        const auto left = static_cast<krb5_timestamp>(ticket.secondsLeft);
        // Start lies an hour before now, or further back for an expired ticket, so it stays before
        // the end: secondsLeft -600 gives start now-4200 and end now-600, while 7200 gives start
        // now-3600 and end now+7200.
        credentials.times.authtime = credentials.times.starttime = now - 3600 + std::min<krb5_timestamp>(0, left);
        credentials.times.endtime = now + left;
        credentials.keyblock.enctype = ENCTYPE_AES256_CTS_HMAC_SHA1_96;
        credentials.keyblock.length = sizeof key;
        credentials.keyblock.contents = key;
        credentials.ticket.data = ticketBytes;
        // sizeof counts the closing NUL, which the ticket length leaves out.
        credentials.ticket.length = sizeof ticketBytes - 1;
        check(krb5_cc_store_cred(context, cache, &credentials), "store");
        krb5_free_principal(context, credentials.server);
    }
    krb5_free_principal(context, client);
    krb5_cc_close(context, cache);
    krb5_free_context(context);
}

} // namespace

FakeCredentialCache::FakeCredentialCache(const std::optional<QList<Ticket>>& tickets)
    : oldName_(qgetenv("KRB5CCNAME")), hadName_(qEnvironmentVariableIsSet("KRB5CCNAME"))
{
    // Without a list no file is written; an empty list still writes a cache holding only the
    // client.
    if (tickets)
        write(path(), *tickets);
    qputenv("KRB5CCNAME", ("FILE:" + path()).toUtf8());
}

FakeCredentialCache::~FakeCredentialCache()
{
    hadName_ ? qputenv("KRB5CCNAME", oldName_) : qunsetenv("KRB5CCNAME");
}
