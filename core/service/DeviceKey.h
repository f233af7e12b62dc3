#pragma once

#include "Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The installation's P-256 signing key, which proves that a request comes from this device.
/// Values are immutable and may be used from any thread.
class DeviceKey {
public:
    virtual ~DeviceKey() = default;
    /// The uncompressed point: 0x04, X, Y (65 bytes).
    virtual std::vector<std::uint8_t> publicKey() const = 0;
    /// Bytes the key factory restores the same key from. Secret: they hold the private key.
    virtual std::vector<std::uint8_t> storedRepresentation() const = 0;
    /// ECDSA P-256 over SHA-256 of the bytes as the raw 64-byte r||s; throws DeviceKeyError.
    virtual std::vector<std::uint8_t> signature(std::string_view bytes) const = 0;
    /// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
    virtual std::string digest(std::string_view bytes) const = 0;
};

using DeviceKeyPtr = std::shared_ptr<const DeviceKey>;

/// The device key could not sign (or no random nonce could be drawn): nothing is sent.
class DeviceKeyError : public Error {
public:
    DeviceKeyError() : Error("Požadavek nejde podepsat klíčem tohoto počítače.") {}
};

/// What an authorised request needs: the access token and the key that proves the device.
struct TarvikIDCredential {
    std::string accessToken;
    DeviceKeyPtr key;
};

} // namespace tarvik
