#pragma once

#include "connection/UnitPasswordStore.h"

namespace tarvik {

/// The credential store of the desktop session, reached through its Qt jobs.
class KeychainUnitPasswordStore : public UnitPasswordStore {
public:
    void read(const QString& name, ReadDone done) override;
    void write(const QString& name, const QString& secret, WriteDone done) override;
    void remove(const QString& name) override;
};

} // namespace tarvik
