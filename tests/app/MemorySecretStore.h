#pragma once

#include "shell/SecretStore.h"

#include <map>

namespace tarvik::test {

/// A secret store in memory that answers at once; `available` false plays a desktop whose
/// store refuses (a locked keyring, no secret service), giving `refusal` as its reason.
struct MemorySecretStore : SecretStore {
    std::map<QString, std::string> values;
    bool available = true;
    QString refusal = QStringLiteral("úložiště hesel neodpovídá");

    std::optional<std::string> read(const QString& key) override {
        const auto found = values.find(key);
        if (!available || found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    bool write(const QString& key, const std::string& value) override {
        if (available) {
            values[key] = value;
        }
        return available;
    }
    void remove(const QString& key) override { values.erase(key); }
    QString writeError() const override { return available ? QString() : refusal; }
};

} // namespace tarvik::test
