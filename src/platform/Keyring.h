#pragma once

#include "store/SmbFileSystem.h"

namespace platform {

// The desktop's keyring (the Secret Service or KWallet here, the Credential Manager on Windows),
// holding one entry per share. Nothing is ever written to a file instead: without a keyring,
// nothing is remembered.
class DesktopKeyring : public store::SmbKeyring {
public:
    std::optional<store::SmbCredentials> load(const QString& shareKey) override;
    void save(const QString& shareKey, const store::SmbCredentials& credentials) override;
    void forget(const QString& shareKey) override;
};

} // namespace platform
