#include "account/AccountFile.h"

#include "AppData.h"
#include "FileBytes.h"
#include "PrivateFile.h"
#include "shell/SecretStore.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <array>

namespace tarvik {

namespace {

// The members of the session's record that would let a reader act as the user.
constexpr std::array<const char*, 2> kSecretMembers = {"refreshToken", "deviceKey"};

std::optional<nlohmann::ordered_json> jsonObject(const std::string& bytes) {
    auto json = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}

} // namespace

const char* const AccountFile::kSecretKey = "account";

AccountFile::AccountFile(std::shared_ptr<SecretStore> secrets) : m_secrets(std::move(secrets)) {}

std::filesystem::path AccountFile::url() {
    return appDataLocation() / "account.json";
}

std::optional<std::string> AccountFile::load() {
    std::string bytes;
    if (FileBytes::read(url(), bytes)) {
        return std::nullopt;
    }
    auto json = jsonObject(bytes);
    if (!json || !m_secrets) {
        return bytes;
    }
    const auto secret = m_secrets->read(QString::fromLatin1(kSecretKey));
    const auto secrets = secret ? jsonObject(*secret) : std::nullopt;
    if (!secrets) {
        // The session finds no token in it and counts it as no sign-in.
        return bytes;
    }
    for (const char* member : kSecretMembers) {
        if (secrets->contains(member)) {
            (*json)[member] = (*secrets)[member];
        }
    }
    return json->dump();
}

void AccountFile::save(const std::optional<std::string>& bytes) {
    if (!bytes) {
        forget();
        return;
    }
    auto json = jsonObject(*bytes);
    if (!json) {
        // Not the session's record: nothing in it is known to be secret, and the session
        // decides what to make of it.
        (void)PrivateFile::writeAtomically(*bytes, url(), ".account-");
        return;
    }
    nlohmann::ordered_json secrets = nlohmann::ordered_json::object();
    for (const char* member : kSecretMembers) {
        if (json->contains(member)) {
            secrets[member] = (*json)[member];
            json->erase(member);
        }
    }
    if (!secrets.empty() &&
        !(m_secrets && m_secrets->write(QString::fromLatin1(kSecretKey), secrets.dump()))) {
        // A profile without its token would be a sign-in that cannot be renewed: keep none.
        forget();
        return;
    }
    (void)PrivateFile::writeAtomically(json->dump(), url(), ".account-");
}

void AccountFile::forget() {
    std::error_code ignored;
    std::filesystem::remove(url(), ignored);
    if (m_secrets) {
        m_secrets->remove(QString::fromLatin1(kSecretKey));
    }
}

} // namespace tarvik
