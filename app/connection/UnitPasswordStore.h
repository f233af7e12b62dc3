#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarvik {

/// The passwords of the named unit profiles, one item per profile name, in a store that keeps
/// them out of the settings file. Every operation answers later, on the main thread.
class UnitPasswordStore {
public:
    /// The secret, or none when there is no item (or it cannot be read).
    using ReadDone = std::function<void(std::optional<QString> secret)>;
    /// None on success, else the store's reason.
    using WriteDone = std::function<void(std::optional<QString> error)>;

    virtual ~UnitPasswordStore() = default;

    virtual void read(const QString& name, ReadDone done) = 0;
    virtual void write(const QString& name, const QString& secret, WriteDone done) = 0;
    virtual void remove(const QString& name) = 0;

    /// The system's credential store (Secret Service or KWallet), never a plain-text file.
    static UnitPasswordStore& shared();
};

} // namespace tarvik
