#pragma once

#include "app/MemorySecretStore.h"

#include <QTemporaryDir>
#include <QtGlobal>

namespace tarvik::test {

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
