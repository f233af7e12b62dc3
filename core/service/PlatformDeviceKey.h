#pragma once

#include "service/DeviceKey.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

struct evp_pkey_st;

namespace tarvik {

/// A software P-256 key held in memory. Its stored form is the kind byte 0x00 followed by the
/// 32-byte big-endian private scalar; the scalar is wiped when the key goes.
class PlatformDeviceKey : public DeviceKey {
public:
    /// A new random key; throws DeviceKeyError when none can be made.
    static std::shared_ptr<const PlatformDeviceKey> make();
    /// The key of a stored form: 0x00 and a scalar d with 0 < d < n; none for anything else
    /// (the hardware-held kind 0x01 included, which this platform never makes).
    static std::shared_ptr<const PlatformDeviceKey> restore(std::span<const std::uint8_t> stored);

    ~PlatformDeviceKey() override;
    PlatformDeviceKey(const PlatformDeviceKey&) = delete;
    PlatformDeviceKey& operator=(const PlatformDeviceKey&) = delete;

    std::vector<std::uint8_t> publicKey() const override;
    std::vector<std::uint8_t> storedRepresentation() const override;
    std::vector<std::uint8_t> signature(std::string_view bytes) const override;
    std::string digest(std::string_view bytes) const override;
    /// Always false: every key here is the software kind.
    bool isSecureEnclave() const { return false; }

private:
    struct Private;
    explicit PlatformDeviceKey(std::unique_ptr<Private> key);
    std::unique_ptr<Private> m_key;
};

/// How the account session makes a key at sign-in and restores the key of a stored sign-in.
struct DeviceKeyFactory {
    /// A new key; may throw.
    std::function<DeviceKeyPtr()> make;
    /// The key of stored bytes, or nullptr.
    std::function<DeviceKeyPtr(std::span<const std::uint8_t>)> restore;

    /// The platform's software keys.
    static DeviceKeyFactory platform();
};

} // namespace tarvik
