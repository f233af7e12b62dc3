#pragma once

#include "account/SecretStore.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <map>

namespace tarvik::test {

/// A secret store in memory; `available` false plays a desktop without a secret service.
struct MemorySecretStore : SecretStore {
    std::map<QString, std::string> values;
    bool available = true;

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
};

/// Points the application's data folder at a new temporary folder for the test's lifetime.
class TemporaryDataHome {
public:
    TemporaryDataHome() : m_old(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", m_folder.path().toLocal8Bit());
    }
    ~TemporaryDataHome() { qputenv("XDG_DATA_HOME", m_old); }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QByteArray m_old;
};

} // namespace tarvik::test
