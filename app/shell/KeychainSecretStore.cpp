#include "shell/KeychainSecretStore.h"

#include <QDBusConnection>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace tarvik {

namespace {

// Without a session bus (a console, a CI run) there is no secret service to wait for.
bool haveSessionBus() {
    return QDBusConnection::sessionBus().isConnected();
}

// The store answers asynchronously over D-Bus; the callers need the answer at once.
void runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

SecretStore& SecretStore::shared() {
    static KeychainSecretStore store;
    return store;
}

std::optional<std::string> KeychainSecretStore::read(const QString& key) {
    if (!haveSessionBus()) {
        return std::nullopt;
    }
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
    if (job.error() != QKeychain::NoError) {
        return std::nullopt;
    }
    return job.binaryData().toStdString();
}

bool KeychainSecretStore::write(const QString& key, const std::string& value) {
    if (!haveSessionBus()) {
        m_writeError = QStringLiteral("služba hesel na tomto počítači neběží");
        return false;
    }
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setBinaryData(QByteArray::fromStdString(value));
    runJob(job);
    const bool stored = job.error() == QKeychain::NoError;
    m_writeError = stored ? QString() : job.errorString();
    return stored;
}

void KeychainSecretStore::remove(const QString& key) {
    if (!haveSessionBus()) {
        return;
    }
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    runJob(job);
}

} // namespace tarvik
