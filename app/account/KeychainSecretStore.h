#pragma once

#include "account/SecretStore.h"

namespace tarvik {

/// The secret service of the desktop session (GNOME Keyring, KWallet) under the service name
/// "Tarvik". Never falls back to a plain file: without a secret service nothing is stored.
class KeychainSecretStore : public SecretStore {
public:
    std::optional<std::string> read(const QString& key) override;
    bool write(const QString& key, const std::string& value) override;
    void remove(const QString& key) override;
};

} // namespace tarvik
