/*
 * Downloads an archive and hands it over only after its digest and signature match. download()
 * checks the version and both addresses, then streams the body through one callback into a
 * SHA256Stream and a TemporaryArchive, compares the sum, fetches the signature and verifies it
 * over that same sum. Only then does the file get its final name. A throw before that point runs
 * the TemporaryArchive destructor, which deletes the file.
 */
#include "updater/UpdateDownloader.h"

#include "SystemErrorText.h"
#include "service/SHA256Digest.h"
#include "updater/ReleaseSignature.h"
#include "updater/SHA256Stream.h"
#include "updater/UpdateError.h"
#include "updater/UpdateRelease.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvik {

namespace {

const char* const kDownloadFailed = "Stažení se nepodařilo, zkus to později.";
const char* const kDigestDiffers =
    "Stažený soubor nesouhlasí s kontrolním součtem – aktualizace se neinstaluje.";
const char* const kSignatureDiffers =
    "Podpis staženého souboru nesouhlasí – aktualizace se neinstaluje.";

std::string transferText(TransferFailure failure) {
    // Without a default case, a compiler that warns about unhandled enumerators points out a new
    // failure kind; the return after the switch covers values outside the enum.
    switch (failure) {
    case TransferFailure::noConnection:
        return "Server s aktualizacemi není dostupný.";
    case TransferFailure::hostNotFound:
        return "Adresa serveru s aktualizacemi se nenašla.";
    case TransferFailure::timedOut:
        return "Spojení se serverem trvalo příliš dlouho.";
    case TransferFailure::tls:
        return "Zabezpečené spojení se serverem selhalo.";
    case TransferFailure::cutOff:
        return "Stahování se přerušilo.";
    case TransferFailure::stopped:
        return "Stahování bylo zastaveno.";
    case TransferFailure::tooLarge:
        return "Stahovaný soubor je příliš velký.";
    case TransferFailure::invalidRequest:
        return "Adresa ke stažení není platná.";
    }
    return "Stahování se přerušilo.";
}

/// A private temporary file in the cache folder that is removed unless it is kept.
class TemporaryArchive {
public:
    explicit TemporaryArchive(const std::filesystem::path& folder) {
        // mkostemp writes the chosen characters over the X's, so the name has to be a writable
        // string, and m_path is taken from it afterwards.
        std::string name = (folder / ".download-XXXXXX").string();
        // mkstemp makes the file 0600: nobody else reads or swaps what is being checked.
        m_fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_fd < 0) {
            throw Error(systemErrorText(errno));
        }
        m_path = name;
    }
    ~TemporaryArchive() {
        close();
        if (!m_kept) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    TemporaryArchive(const TemporaryArchive&) = delete;
    TemporaryArchive& operator=(const TemporaryArchive&) = delete;

    /// Called on the transfer's thread; false (and the error kept) when the disk refuses.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            // A write may take only part of the bytes: if 4096 of 16384 are taken, the loop goes
            // on with the other 12288. A result of zero counts as a full disk, so the loop cannot
            // spin without progress.
            const ssize_t written = ::write(m_fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                m_error = written < 0 ? errno : ENOSPC;
                return false;
            }
            bytes.remove_prefix(std::size_t(written));
        }
        return true;
    }
    int error() const { return m_error; }
    void close() {
        // A second call does nothing, so download() can close early and the destructor can call
        // this again. An earlier write error is kept over one from closing.
        if (m_fd >= 0) {
            if (::close(m_fd) != 0 && m_error == 0) {
                m_error = errno;
            }
            m_fd = -1;
        }
    }
    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_kept = false;
    std::filesystem::path m_path;
};

std::string lowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, so each character goes in as
    // unsigned.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string hexOf(const std::array<std::uint8_t, 32>& digest) {
    std::string text;
    for (const std::string& part : SHA256Digest::hexBytes(digest)) {
        text += part;
    }
    return text;
}

void makeCacheFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // The result is true only when the folder was made here; one that already existed keeps its
    // permissions.
    if (std::filesystem::create_directories(folder, error)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        error.clear();
    }
    if (error) {
        throw Error(systemErrorText(error));
    }
}

} // namespace

UpdateDownloader::UpdateDownloader(std::shared_ptr<const HttpTransport> transport,
                                   std::filesystem::path cacheFolder, ReleaseKeys keys)
    : m_transport(std::move(transport)), m_cacheFolder(std::move(cacheFolder)),
      m_keys(std::move(keys)) {}

std::filesystem::path UpdateDownloader::download(const std::string& url, const std::string& sha256,
                                                 const std::string& version,
                                                 std::stop_token stop) const {
    // The version becomes a file name; anything but plain numbers could leave the folder.
    if (!isReleaseVersion(version) || !isAcceptedDownloadURL(url)) {
        throw UpdateError(kDownloadFailed);
    }
    // The signature is fetched under the same rules as the archive it vouches for.
    const std::optional<std::string> signatureUrl = signatureURL(url);
    if (!signatureUrl || !isAcceptedDownloadURL(*signatureUrl)) {
        throw UpdateError(kDownloadFailed);
    }
    makeCacheFolder(m_cacheFolder);
    TemporaryArchive archive(m_cacheFolder);
    SHA256Stream digest;

    HttpRequest request;
    request.url = url;
    request.maxResponseBytes = maxArchiveBytes;
    // The callback borrows `digest` and `archive`, which therefore have to outlive the transfer.
    // Each piece is hashed as it was received, so the sum describes the file only if no write
    // failed, which is checked below.
    request.receive = [&](std::string_view bytes) {
        digest.add(bytes);
        return archive.write(bytes);
    };
    const HttpResult answer = m_transport->perform(request, stop);
    // Closing can be what reports a failed write, so it comes before the error is read. The disk
    // error is looked at before the answer, so that a full disk is named as such and not as a
    // broken transfer.
    archive.close();
    if (archive.error() != 0) {
        throw Error(systemErrorText(archive.error()));
    }
    if (!answer) {
        throw Error(transferText(answer.failure()));
    }
    if (answer->status != 200) {
        throw UpdateError(kDownloadFailed);
    }
    // The raw 32 bytes are kept for the signature check; the hex text serves only the comparison,
    // in which the expected sum may have capital letters.
    const std::array<std::uint8_t, 32> sum = digest.finish();
    if (hexOf(sum) != lowerCase(sha256)) {
        throw UpdateError(kDigestDiffers);
    }

    HttpRequest signatureRequest;
    signatureRequest.url = signatureUrl;
    // An Ed25519 signature has 64 bytes, 88 characters in Base64, so this leaves ample room for
    // the key id. No receiver is set, and the text is read from the body.
    signatureRequest.maxResponseBytes = 4096;
    const HttpResult signature = m_transport->perform(signatureRequest, stop);
    if (!signature) {
        throw Error(transferText(signature.failure()));
    }
    if (signature->status != 200) {
        throw UpdateError(kDownloadFailed);
    }
    if (!ReleaseSignature::verify(signature->body, sum, m_keys)) {
        throw UpdateError(kSignatureDiffers);
    }

    const std::filesystem::path destination = m_cacheFolder / ("Tarvik-" + version + ".tar.gz");
    std::error_code error;
    // Clears whatever holds the name, even a folder, which a file could not be renamed over. The
    // rename then overwrites the error, so only its own outcome counts.
    std::filesystem::remove_all(destination, error);
    std::filesystem::rename(archive.path(), destination, error);
    if (error) {
        throw Error(systemErrorText(error));
    }
    // Has to follow the rename: set earlier, it would leave the temporary file behind when the
    // rename fails.
    archive.keep();
    return destination;
}

} // namespace tarvik
