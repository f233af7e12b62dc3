// The account, device and AI calls of the service client.
#include "Base64.h"
#include "JsonFields.h"
#include "service/AccountRecords.h"

namespace tarvik {

namespace {

// The registration's answer: {"status": "verify_email" | "parent_consent"}.
struct RegistrationAnswer {
    // Held by value because registerAccount hands back only this member; the wrapper exists so
    // that the generic call has a record type to decode into.
    TarvikIDClient::RegistrationStatus status;
    // Reached through call, decode and read, which expect a static fromJson on every record that
    // is not a list. decodeWith wraps it, so a standard exception thrown in here reaches the
    // caller of registerAccount as TarvikIDDecodingError.
    static RegistrationAnswer fromJson(const nlohmann::json& json) {
        const auto status = registrationStatus(JsonFields::requiredString(json, "status"));
        // A status text that registrationStatus does not know ends the call with an error instead
        // of being mapped to a default, so a new status of the service has to be added there
        // first.
        if (!status) {
            throw JsonFieldError("unknown registration status");
        }
        return {*status};
    }
};

// Builds an object with one member: single("email", "x") gives {"email": "x"}. The doubled braces
// matter, since the inner pair is the member and the outer list the object.
nlohmann::ordered_json single(const char* key, const std::string& value) {
    return {{key, value}};
}

} // namespace

TarvikIDClient::Config TarvikIDClient::config(std::stop_token stop) const {
    return call<Config>("GET", "v1/config", std::nullopt, std::nullopt, stop);
}

TarvikIDClient::RegistrationStatus
TarvikIDClient::registerAccount(const std::string& email, const std::string& password,
                                const std::string& displayName, const std::string& birthDate,
                                const std::optional<std::string>& parentEmail,
                                const std::string& locale, std::stop_token stop) const {
    // ordered_json keeps the members in the order of insertion, so parentEmail, when given, stands
    // between birthDate and locale.
    nlohmann::ordered_json body = {{"email", email},
                                   {"password", password},
                                   {"displayName", displayName},
                                   {"birthDate", birthDate}};
    JsonFields::putOptional(body, "parentEmail", parentEmail);
    body["locale"] = locale;
    // No authorisation goes along, as registering needs neither a session nor a device key.
    return call<RegistrationAnswer>("POST", "v1/auth/register", body, std::nullopt, stop).status;
}

TarvikIDClient::Session TarvikIDClient::login(const std::string& email, const std::string& password,
                                              Device device, const DeviceKeyPtr& key,
                                              std::stop_token stop) const {
    // The key is dereferenced here before anything is sent, so it must not be null. The vector is
    // named because the span below only views its bytes.
    const std::vector<std::uint8_t> publicKey = key->publicKey();
    // Overwrites whatever public key the caller put into the device. The parameter is a copy, so
    // the caller's own record stays as it was.
    device.publicKey = base64Encode(std::span<const std::uint8_t>(publicKey));
    // toJson has to run after the public key is set, otherwise the body would describe the device
    // without the key that signs the request.
    const nlohmann::ordered_json body = {
        {"email", email}, {"password", password}, {"device", device.toJson()}};
    // A Proof instead of a Bearer, because the access token only comes with the Session this call
    // returns.
    return call<Session>("POST", "v1/auth/login", body, Proof{key, ""}, stop);
}

TarvikIDClient::Session TarvikIDClient::refresh(const std::string& refreshToken,
                                                const DeviceKeyPtr& key,
                                                std::stop_token stop) const {
    // The same token goes out twice, in the body and as the credential text the key signs over, so
    // both must come from this one string.
    return call<Session>("POST", "v1/auth/refresh", single("refreshToken", refreshToken),
                         Proof{key, refreshToken}, stop);
}

void TarvikIDClient::logout(const TarvikIDCredential& credential, std::stop_token stop) const {
    // Returning normally means a 2xx answer; a refusal by the service arrives as an exception from
    // send, also for the other calls that decode as Empty.
    call<Empty>("POST", "v1/auth/logout", std::nullopt, Bearer{credential}, stop);
}

void TarvikIDClient::resendVerification(const std::string& email, std::stop_token stop) const {
    call<Empty>("POST", "v1/auth/resend", single("email", email), std::nullopt, stop);
}

void TarvikIDClient::forgotPassword(const std::string& email, std::stop_token stop) const {
    call<Empty>("POST", "v1/auth/forgot", single("email", email), std::nullopt, stop);
}

TarvikIDClient::Profile TarvikIDClient::profile(const TarvikIDCredential& credential,
                                                std::stop_token stop) const {
    return call<Profile>("GET", "v1/me", std::nullopt, Bearer{credential}, stop);
}

TarvikIDClient::Profile TarvikIDClient::updateProfile(const TarvikIDCredential& credential,
                                                      const std::optional<std::string>& displayName,
                                                      const std::optional<std::string>& locale,
                                                      std::stop_token stop) const {
    // Made an object explicitly because a default-constructed JSON value is null. With both values
    // absent the body is therefore {} and not null.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    JsonFields::putOptional(body, "displayName", displayName);
    JsonFields::putOptional(body, "locale", locale);
    return call<Profile>("PATCH", "v1/me", body, Bearer{credential}, stop);
}

void TarvikIDClient::deleteAccount(const TarvikIDCredential& credential,
                                   const std::string& password, std::stop_token stop) const {
    // This DELETE carries a body: the password goes along in addition to the bearer credential.
    call<Empty>("DELETE", "v1/me", single("password", password), Bearer{credential}, stop);
}

TarvikIDClient::AIUsage TarvikIDClient::aiUsage(const TarvikIDCredential& credential,
                                                std::stop_token stop) const {
    return call<AIUsage>("GET", "v1/ai/usage", std::nullopt, Bearer{credential}, stop);
}

std::vector<TarvikIDClient::AIModelChoice>
TarvikIDClient::aiModels(const TarvikIDCredential& credential, std::stop_token stop) const {
    // For a list, read insists on a JSON array and decodes element by element, so one bad element
    // fails the whole call. An empty body is read as {}, which is no array, and so throws
    // TarvikIDDecodingError instead of giving an empty list.
    return call<std::vector<AIModelChoice>>("GET", "v1/ai/models", std::nullopt, Bearer{credential},
                                            stop);
}

std::vector<TarvikIDClient::DeviceInfo>
TarvikIDClient::devices(const TarvikIDCredential& credential, std::stop_token stop) const {
    return call<std::vector<DeviceInfo>>("GET", "v1/me/devices", std::nullopt, Bearer{credential},
                                         stop);
}

void TarvikIDClient::removeDevice(const DeviceInfo& device, const TarvikIDCredential& credential,
                                  std::stop_token stop) const {
    const std::string id = ServiceJson::parseUuid(device.id).value_or(device.id);
    call<Empty>("DELETE", "v1/me/devices/" + id, std::nullopt, Bearer{credential}, stop);
}

} // namespace tarvik
