/*
 * Builds the pieces an updater test needs: signed archives, a loopback server to download them
 * from, and a release folder on disk to update. A key made for the test signs the SHA-256 of an
 * archive's bytes and hands out the matching public key, so a signature can be checked without any
 * fixed key. Archives are assembled in memory from member lists and put on the server, which can
 * deliver a file whole or break off halfway. The server's handlers and the test share the file
 * table and the stall flags under one mutex and one condition variable. The install removes its
 * temporary folder when it is destroyed.
 */
#include "support/UpdateTestRelease.h"

#include "Base64.h"
#include "service/SHA256Digest.h"
#include "support/LoopbackServer.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tarvik::test {

TestReleaseKey::TestReleaseKey(std::string id) : m_id(std::move(id)), m_key(nullptr) {
    // Null makes the key generation allocate a new key, which m_key then owns until the
    // destructor.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context == nullptr || EVP_PKEY_keygen_init(context) != 1 ||
        EVP_PKEY_keygen(context, &key) != 1) {
        throw std::runtime_error("no Ed25519 key");
    }
    EVP_PKEY_CTX_free(context);
    m_key = key;
}

TestReleaseKey::~TestReleaseKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

ReleaseKeys TestReleaseKey::keys() const {
    std::array<std::uint8_t, 32> raw{};
    std::size_t size = raw.size();
    // An Ed25519 public key is 32 raw bytes, so the array fits exactly.
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(m_key), raw.data(), &size);
    return {{m_id, raw}};
}

std::string TestReleaseKey::sign(std::string_view message) const {
    std::string signature(64, '\0');
    std::size_t size = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The digest argument stays null because Ed25519 hashes internally; it also has to sign in one
    // call, without separate updates.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return signature;
}

std::string TestReleaseKey::signatureFile(const std::string& bytes) const {
    // What gets signed is the 32 raw digest bytes, not their hex text and not the file itself, so
    // a verifier must hash the file first.
    const std::array<std::uint8_t, 32> digest = SHA256Digest::of(bytes);
    const std::string_view digestBytes(reinterpret_cast<const char*>(digest.data()),
                                       digest.size());
    return m_id + " " + base64Encode(sign(digestBytes)) + "\n";
}

std::string tarGz(const std::vector<TestMember>& members) {
    std::string bytes;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    // Restricted pax writes plain ustar headers and adds pax records only for entries that need
    // them.
    archive_write_set_format_pax_restricted(writer);
    archive_write_open(
        writer, &bytes, nullptr,
        [](archive*, void* user, const void* data, std::size_t size) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
            // Returning the full size tells libarchive that the whole block was taken.
            return la_ssize_t(size);
        },
        nullptr);
    for (const TestMember& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.path.c_str());
        archive_entry_set_perm(entry, mode_t(member.mode));
        switch (member.kind) {
        case TestMember::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size goes into the header, which is written before the data, so it must be known
            // here.
            archive_entry_set_size(entry, la_int64_t(member.content.size()));
            break;
        case TestMember::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case TestMember::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.content.c_str());
            break;
        case TestMember::Kind::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A hard link is a regular entry that names another member as its target and carries
            // no data of its own.
            archive_entry_set_hardlink(entry, member.content.c_str());
            break;
        case TestMember::Kind::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(writer, entry);
        if (member.kind == TestMember::Kind::file && !member.content.empty()) {
            archive_write_data(writer, member.content.data(), member.content.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes gzip through the callback, so bytes is
    // complete only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

std::vector<TestMember> releaseMembers(const std::string& version, const std::string& id) {
    // Version "1.2" gives paths such as "tarvik-1.2/bin/tarvik". The version and the id also go
    // unescaped into the script and the JSON below, so they must hold no quotes or backslashes.
    const std::string top = "tarvik-" + version + "/";
    using Kind = TestMember::Kind;
    return {
        {top, Kind::folder, "", 0755},
        {top + "bin/", Kind::folder, "", 0755},
        {top + "bin/tarvik", Kind::file, "#!/bin/sh\necho " + version + "\n", 0755},
        {top + "share/tarvik/", Kind::folder, "", 0755},
        {top + "share/tarvik/blocks.json", Kind::file, "[]", 0644},
        {top + "share/tarvik/latest", Kind::symlink, "blocks.json", 0777},
        {top + "release.json", Kind::file,
         R"({"id": ")" + id + R"(", "version": ")" + version + R"("})", 0644},
    };
}

TestReleaseServer::TestReleaseServer() : m_server(std::make_unique<httplib::Server>()) {
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        File file;
        {
            // The lock covers only the lookup and the copy; a later put() on the same path does
            // not change a download already under way.
            const std::lock_guard lock(m_lock);
            const auto found = m_files.find(request.path);
            if (found == m_files.end()) {
                response.status = 404;
                response.set_content("not found", "text/plain");
                return;
            }
            file = found->second;
        }
        // The provider runs after this handler has returned, so it shares ownership of the bytes.
        auto bytes = std::make_shared<std::string>(std::move(file.bytes));
        const Delivery delivery = file.delivery;
        // Rounds down: of 9 bytes, 9 are announced but 4 sent, and of a single byte none.
        const std::size_t sent = delivery == Delivery::whole ? bytes->size() : bytes->size() / 2;
        response.set_content_provider(
            bytes->size(), "application/octet-stream",
            [this, bytes, sent, delivery](std::size_t offset, std::size_t length,
                                          httplib::DataSink& sink) {
                // Called again with a growing offset until the announced length is reached. With 4
                // of 9 bytes to send, offset 0 writes 4 and offset 4 falls through to the stall or
                // the cut. A whole file never falls through.
                if (offset < sent) {
                    sink.write(bytes->data() + offset, std::min(length, sent - offset));
                    return true;
                }
                if (delivery == Delivery::stall) {
                    std::unique_lock lock(m_lock);
                    m_stalled = true;
                    m_stalls.notify_all();
                    // Waiting releases the mutex, so other requests and put() go on while this one
                    // hangs. It ends only when the destructor sets m_ending.
                    m_stalls.wait(lock, [this] { return m_ending; });
                }
                return false; // the connection closes before the announced end
            });
    });
    // Comes last, so the route is in place before the first request can arrive.
    m_port = serveOnLoopback(*m_server, m_thread);
}

TestReleaseServer::~TestReleaseServer() {
    {
        const std::lock_guard lock(m_lock);
        // Must be set before the join: a stalled handler would otherwise keep its worker waiting
        // and the server thread could not finish. Setting it under the lock keeps a handler from
        // missing the wake-up between its check and its sleep.
        m_ending = true;
    }
    m_stalls.notify_all();
    m_server->stop();
    m_thread.join();
}

void TestReleaseServer::put(const std::string& path, std::string bytes, Delivery delivery) {
    const std::lock_guard lock(m_lock);
    m_files[path] = File{std::move(bytes), delivery};
}

bool TestReleaseServer::waitForStall(std::chrono::seconds timeout) {
    std::unique_lock lock(m_lock);
    // The flag is never reset, so a stall that came before this call counts, and after the first
    // one every later call returns true at once.
    return m_stalls.wait_for(lock, timeout, [this] { return m_stalled; });
}

std::string TestReleaseServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

TestReleaseInstall::TestReleaseInstall(std::vector<std::string> versions) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvik-install-XXXXXX").string();
    // mkdtemp replaces the six X's in place, hence the writable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    m_root = pattern;
    // Needs at least one version. This stays the first one even when `current` is later switched,
    // so executable() keeps naming the same release.
    m_running = versions.front();
    for (const std::string& version : versions) {
        const std::filesystem::path bin = m_root / "releases" / version / "bin";
        std::filesystem::create_directories(bin);
        std::ofstream(bin / "tarvik") << "#!/bin/sh\n";
        std::filesystem::permissions(bin / "tarvik", std::filesystem::perms::owner_all);
    }
    // The target is relative, such as "releases/1.2", and that text is what currentTarget()
    // returns.
    std::filesystem::create_directory_symlink(std::filesystem::path("releases") / m_running,
                                              m_root / "current");
}

TestReleaseInstall::~TestReleaseInstall() {
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor. Links are
    // removed, not followed.
    std::filesystem::remove_all(m_root, ignored);
}

std::filesystem::path TestReleaseInstall::executable() const {
    return m_root / "releases" / m_running / "bin" / "tarvik";
}

std::optional<ReleaseInstall> TestReleaseInstall::install() const {
    return ReleaseInstall::locate(executable());
}

namespace {

std::string linkTarget(const std::filesystem::path& link) {
    std::error_code error;
    // Reads the link's own text without following it, so a dangling link still gives its target; a
    // missing path or one that is no link gives "".
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.string();
}

} // namespace

std::string TestReleaseInstall::currentTarget() const {
    return linkTarget(m_root / "current");
}

std::string TestReleaseInstall::previousTarget() const {
    return linkTarget(m_root / "previous");
}

std::vector<std::string> TestReleaseInstall::releases() const {
    return folderNames(m_root / "releases");
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder yields the end iterator and so no names; an error midway keeps the names
    // read so far.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // Directory order is unspecified, so sorting makes results comparable. It sorts as text:
    // "1.10" comes before "1.9".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tarvik::test
