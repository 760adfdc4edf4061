/*
 * Loads libsmbclient at run time through dlopen and resolves each function named in
 * PARLO_SMB_CLIENT_FUNCTIONS into a table of pointers. The attempt runs once and its outcome,
 * success or the first problem met, is kept for the life of the program. loadSmbClient reports
 * that outcome, while smbClient hands out the table unchecked.
 */
#include "store/SmbClientLibrary.h"

#include <dlfcn.h>

namespace store {

namespace {

struct Loaded {
    SmbClientLibrary functions;
    bool complete = false;
    QString problem;
};

const Loaded& loaded()
{
    // A function-local static is initialised once even when threads race. A failed load is cached
    // too, so later calls report the same problem without retrying.
    static const Loaded library = [] {
        Loaded result;
        // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than
        // at the first call. RTLD_LOCAL keeps the library's symbols out of the global namespace.
        void* handle = dlopen("libsmbclient.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            result.problem = QString::fromLocal8Bit(dlerror());
            return result;
        }
// Each pointer is cast to the type of the function's declaration in libsmbclient.h. The first
// missing name ends the load, leaving complete false.
#define PARLO_SMB_CLIENT_RESOLVE(name)                                                                   \
    result.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                   \
    if (!result.functions.name) {                                                                        \
        result.problem = QStringLiteral("libsmbclient.so.0 has no %1").arg(QLatin1String(#name));        \
        return result;                                                                                   \
    }
        PARLO_SMB_CLIENT_FUNCTIONS(PARLO_SMB_CLIENT_RESOLVE)
#undef PARLO_SMB_CLIENT_RESOLVE
        result.complete = true;
        return result;
    }();
    return library;
}

} // namespace

const SmbClientLibrary* loadSmbClient(QString* problem)
{
    const Loaded& library = loaded();
    if (!library.complete && problem)
        *problem = library.problem;
    // Null whenever any one function is missing, even though the ones before it were resolved.
    return library.complete ? &library.functions : nullptr;
}

const SmbClientLibrary& smbClient()
{
    // Not checked: after a failed load, some or all of the table's pointers are null.
    return loaded().functions;
}

} // namespace store
