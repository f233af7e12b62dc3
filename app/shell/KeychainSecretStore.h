#pragma once

#include "shell/SecretStore.h"

#include <utility>

namespace tarvik {

/// The secret service of the desktop session (GNOME Keyring, KWallet) under a service name,
/// "Tarvik" unless told otherwise. Never falls back to a plain file: without a secret service
/// nothing is stored.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Tarvik"))
        : m_service(std::move(service)) {}

    std::optional<std::string> read(const QString& key) override;
    bool write(const QString& key, const std::string& value) override;
    void remove(const QString& key) override;
    QString writeError() const override { return m_writeError; }

private:
    QString m_service;
    QString m_writeError;
};

} // namespace tarvik
