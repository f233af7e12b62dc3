#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// A release the online service offers: its version, the address and digest of its archive and
/// short notes. Only a release that can be installed safely decodes at all.
struct UpdateRelease {
    std::string version;
    std::string url;
    std::string sha256;
    std::optional<std::string> notes;

    bool operator==(const UpdateRelease&) const = default;

    /// None when a required key is missing or of the wrong type, when "notes" is neither text
    /// nor null, when the version is no release version, or when the address is not accepted.
    static std::optional<UpdateRelease> decode(const nlohmann::json& value);
};

/// One to four decimal numbers joined by dots ("1", "0.12.3"): the only versions that go into
/// file and folder names.
bool isReleaseVersion(std::string_view version);

/// Whether an archive may be fetched from the address, read as the transfer reads it: https
/// (the certificate is verified), or plain http only to 127.0.0.1, where the tests serve; never
/// with user information.
bool isAcceptedDownloadURL(std::string_view url);

/// The address of the signature file beside an archive: ".sig" added to the path of the
/// archive's address, its query and fragment kept as they were. None when the address does
/// not parse.
std::optional<std::string> signatureURL(std::string_view archiveUrl);

} // namespace tarvik
