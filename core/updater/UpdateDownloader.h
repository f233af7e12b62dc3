#pragma once

#include "service/HttpTransport.h"
#include "updater/ReleaseKeys.h"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

namespace tarvik {

/// Fetches a release archive into the cache folder: streamed to a private temporary file and
/// hashed on the way, then checked against the release's digest and the signature file beside
/// it. Only an archive that passes both is kept; every failure keeps nothing.
class UpdateDownloader {
public:
    /// Larger archives are refused while they arrive, before they fill the disk.
    static constexpr std::int64_t maxArchiveBytes = std::int64_t(1) << 30;

    UpdateDownloader(std::shared_ptr<const HttpTransport> transport,
                     std::filesystem::path cacheFolder, ReleaseKeys keys);

    /// The kept archive, "Tarvik-" + version + ".tar.gz" in the cache folder. Throws
    /// UpdateError for a refused answer, digest or signature, and Error for a failed transfer
    /// or file operation.
    std::filesystem::path download(const std::string& url, const std::string& sha256,
                                   const std::string& version, std::stop_token stop = {}) const;

    const std::filesystem::path& cacheFolder() const { return m_cacheFolder; }

private:
    std::shared_ptr<const HttpTransport> m_transport;
    std::filesystem::path m_cacheFolder;
    ReleaseKeys m_keys;
};

} // namespace tarvik
