#pragma once

#include <QString>

#include <libsmbclient.h>

namespace store {

// The functions of libsmbclient the store calls. The library (and the hundred libraries it brings)
// is loaded at the first connection to a share, not when the program starts: a program that only
// shows its help or works on a local folder starts in a few milliseconds instead of a tenth of a
// second.
#define PARLO_SMB_CLIENT_FUNCTIONS(F)                                                                   \
    F(smbc_new_context) F(smbc_init_context) F(smbc_free_context) F(smbc_setDebug) F(smbc_setTimeout)    \
    F(smbc_setPort) F(smbc_setOptionUserData) F(smbc_getOptionUserData) F(smbc_setOptionUseKerberos)     \
    F(smbc_setOptionFallbackAfterKerberos) F(smbc_setOptionUseCCache) F(smbc_setOptionNoAutoAnonymousLogin) \
    F(smbc_setFunctionAuthDataWithContext) F(smbc_getFunctionOpen) F(smbc_getFunctionClose)              \
    F(smbc_getFunctionRead) F(smbc_getFunctionWrite) F(smbc_getFunctionLseek) F(smbc_getFunctionFstat)   \
    F(smbc_getFunctionFtruncate) F(smbc_getFunctionStat) F(smbc_getFunctionMkdir)                       \
    F(smbc_getFunctionUnlink) F(smbc_getFunctionOpendir) F(smbc_getFunctionReaddir)                     \
    F(smbc_getFunctionClosedir) F(smbc_getFunctionPurgeCachedServers)

struct SmbClientLibrary {
#define PARLO_SMB_CLIENT_MEMBER(name) decltype(&::name) name = nullptr;
    PARLO_SMB_CLIENT_FUNCTIONS(PARLO_SMB_CLIENT_MEMBER)
#undef PARLO_SMB_CLIENT_MEMBER
};

// Loads the library once; nullptr (and the reason in `problem`) when it or one of its functions
// cannot be found.
const SmbClientLibrary* loadSmbClient(QString* problem);
// The library, once loadSmbClient() succeeded: every call runs on a context it made.
const SmbClientLibrary& smbClient();

} // namespace store
