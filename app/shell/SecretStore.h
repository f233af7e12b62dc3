#pragma once

#include <QString>

#include <optional>
#include <string>

namespace tarvik {

/// The desktop's store of secrets, one value per key. Calls block until the store answered.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    /// The value, none when there is none or the store cannot be asked.
    virtual std::optional<std::string> read(const QString& key) = 0;
    /// Whether the value is now stored.
    virtual bool write(const QString& key, const std::string& value) = 0;
    virtual void remove(const QString& key) = 0;
    /// Why the last refused write was refused, in the store's words (never the value); empty
    /// when the store gave no reason.
    virtual QString writeError() const { return {}; }

    /// The desktop session's store, for the whole program.
    static SecretStore& shared();
};

} // namespace tarvik
