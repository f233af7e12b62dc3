#pragma once

#include "connection/SecretStore.h"

namespace tarvik {

/// The credential store of the desktop session, reached through its Qt jobs.
class KeychainSecretStore : public SecretStore {
public:
    void read(const QString& name, ReadDone done) override;
    void write(const QString& name, const QString& secret, WriteDone done) override;
    void remove(const QString& name) override;
};

} // namespace tarvik
