/*
 * Keeps unit passwords in the desktop's credential store through QtKeychain, with one job object
 * for each request. A request makes a job, sets its item key, connects a finished handler if the
 * caller expects an answer, and starts it. Results therefore arrive through the callback, not as
 * return values.
 */
#include "connection/KeychainUnitPasswordStore.h"

#include <qt6keychain/keychain.h>

namespace tarvik {

namespace {

const QString service = QStringLiteral("Tarvik");

QString itemKey(const QString& name) {
    return QStringLiteral("unit-profile:") + name;
}

// The job deletes itself once it has finished, so a caller must not delete it or keep the pointer.
template <typename Job> Job* job() {
    auto* made = new Job(service);
    made->setAutoDelete(true);
    // A password never falls back to a plain file when no store is running.
    made->setInsecureFallback(false);
    return made;
}

} // namespace

UnitPasswordStore& UnitPasswordStore::shared() {
    static KeychainUnitPasswordStore store;
    return store;
}

void KeychainUnitPasswordStore::read(const QString& name, ReadDone done) {
    auto* reading = job<QKeychain::ReadPasswordJob>();
    reading->setKey(itemKey(name));
    QObject::connect(
        reading, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            auto* finished = static_cast<QKeychain::ReadPasswordJob*>(j);
            // A missing entry and a refused or failed access both arrive as nullopt; the reader
            // can't tell them apart.
            done(finished->error() == QKeychain::NoError ? std::optional(finished->textData())
                                                         : std::nullopt);
        });
    reading->start();
}

void KeychainUnitPasswordStore::write(const QString& name, const QString& secret, WriteDone done) {
    auto* writing = job<QKeychain::WritePasswordJob>();
    writing->setKey(itemKey(name));
    writing->setTextData(secret);
    QObject::connect(
        writing, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
            // Here nullopt means success and a text is the error.
            done(j->error() == QKeychain::NoError ? std::nullopt : std::optional(j->errorString()));
        });
    writing->start();
}

void KeychainUnitPasswordStore::remove(const QString& name) {
    auto* removing = job<QKeychain::DeletePasswordJob>();
    removing->setKey(itemKey(name));
    removing->start();
}

} // namespace tarvik
