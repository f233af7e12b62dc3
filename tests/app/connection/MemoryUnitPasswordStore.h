#pragma once

#include "connection/UnitPasswordStore.h"

#include <QMap>

namespace tarvik::connection_test {

/// A credential store in memory that answers at once; it can be told to refuse writes.
class MemoryUnitPasswordStore : public UnitPasswordStore {
public:
    void read(const QString& name, ReadDone done) override {
        done(items.contains(name) ? std::optional(items.value(name)) : std::nullopt);
    }
    void write(const QString& name, const QString& secret, WriteDone done) override {
        if (refusal) {
            done(refusal);
            return;
        }
        items.insert(name, secret);
        done(std::nullopt);
    }
    void remove(const QString& name) override { items.remove(name); }

    QMap<QString, QString> items;
    std::optional<QString> refusal;
};

} // namespace tarvik::connection_test
