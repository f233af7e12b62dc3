#pragma once

#include "service/TarvikIDStore.h"

#include <filesystem>
#include <memory>

namespace tarvik {

class SecretStore;

/// Keeps the signed-in session between runs: "account.json" in the data folder holds what may
/// be seen (the profile, the time of the last check), owner-only and replaced atomically; the
/// renewal token and the device key go to the desktop's secret store as one item, and `load`
/// joins the two. Without a secret store nothing is kept and a sign-in lasts for the run.
class AccountFile : public TarvikIDStore {
public:
    /// The secret item's key in the store.
    static const char* const kSecretKey;

    explicit AccountFile(std::shared_ptr<SecretStore> secrets);

    /// "account.json" in the application's data folder.
    static std::filesystem::path url();

    std::optional<std::string> load() override;
    void save(const std::optional<std::string>& bytes) override;

private:
    void forget();

    std::shared_ptr<SecretStore> m_secrets;
};

} // namespace tarvik
