#pragma once

#include "Ed25519.h"
#include "Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

/// A package that cannot be read or does not pass its checks; what() is the Czech reason.
class AddonPackageError : public Error {
public:
    using Error::Error;
};

/// An add-on package as the service signs it: "TVKADDON", a little-endian u32 header length
/// and the JSON header, a u32 signature length and the service's Ed25519 signature over the
/// header bytes, then the add-on library. The header names the add-on, the platform and the
/// program version it was made for, the library's size and SHA-256 digest, and the id of the
/// signing key.
struct AddonPackage {
    static constexpr std::string_view magic = "TVKADDON";
    static constexpr std::size_t maxHeaderBytes = std::size_t(64) << 10;
    /// A larger package is refused before it is read.
    static constexpr std::int64_t maxPackageBytes = std::int64_t(64) << 20;

    struct Header {
        std::string name;
        std::string platform;
        std::string appVersion;
        std::int64_t size = 0;
        /// 64 lower-case hexadecimal digits.
        std::string sha256;
        std::string keyId;

        /// The compact JSON text, members in the order above.
        std::string toJson() const;
        bool operator==(const Header&) const = default;
    };

    Header header;
    /// The header as it was signed.
    std::string headerBytes;
    std::string signature;
    std::string library;

    /// 1 to 32 characters, each a to z, 0 to 9 or "-": the names that may become file names
    /// and request paths.
    static bool isValidName(std::string_view name);

    /// Reads the layout and the header; checks nothing that the header says. Throws
    /// AddonPackageError.
    static AddonPackage read(std::string_view bytes);
    /// The package's bytes around the signed header text.
    static std::string write(std::string_view headerBytes, std::string_view signature,
                             std::string_view library);

    /// The library, once the signature holds with the named key and the header names this
    /// add-on, platform and program version and the library's exact size and digest. Throws
    /// AddonPackageError.
    const std::string& checkedLibrary(const std::string& name, const Ed25519Keys& keys,
                                      std::string_view platform, std::string_view appVersion) const;

    /// "linux-" and the build's machine ("linux-x86_64").
    static std::string platform();
    /// The service's signing keys this build trusts.
    static const Ed25519Keys& builtInKeys();

    bool operator==(const AddonPackage&) const = default;
};

} // namespace tarvik
