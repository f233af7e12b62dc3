#pragma once

#include "updater/ReleaseInstall.h"
#include "updater/ReleaseKeys.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tarvik::test {

/// An Ed25519 key pair made for one test, signing as the service signs releases and add-on
/// packages.
class TestReleaseKey {
public:
    explicit TestReleaseKey(std::string id = "test-key");
    ~TestReleaseKey();
    TestReleaseKey(const TestReleaseKey&) = delete;
    TestReleaseKey& operator=(const TestReleaseKey&) = delete;

    const std::string& id() const { return m_id; }
    /// The table that trusts this key alone.
    ReleaseKeys keys() const;
    /// The 64 bytes of the signature over the message.
    std::string sign(std::string_view message) const;
    /// The signature file for the bytes: the id, a space, the Base64 of the signature over
    /// their SHA-256, a line break.
    std::string signatureFile(const std::string& bytes) const;

private:
    std::string m_id;
    void* m_key;
};

/// One member of a test archive.
struct TestMember {
    enum class Kind { file, folder, symlink, hardlink, fifo };
    std::string path;
    Kind kind = Kind::file;
    /// The content of a file, or the target of a link.
    std::string content;
    int mode = 0644;
};

/// The bytes of a .tar.gz holding the members in order.
std::string tarGz(const std::vector<TestMember>& members);
/// The members of a good release "tarvik-<version>/": bin/tarvik, share/tarvik/ and
/// release.json naming the id and the version.
std::vector<TestMember> releaseMembers(const std::string& version,
                                       const std::string& id = "cz.holtwane.Tarvik");

/// A server on 127.0.0.1 that serves the files put on it; every other path is a 404.
class TestReleaseServer {
public:
    /// How a file goes out: whole; announced whole but only half sent before the connection
    /// closes; or half sent, and then nothing until the server ends.
    enum class Delivery { whole, cut, stall };

    TestReleaseServer();
    ~TestReleaseServer();

    void put(const std::string& path, std::string bytes, Delivery delivery = Delivery::whole);
    /// "http://127.0.0.1:port" + path.
    std::string url(const std::string& path) const;
    /// Waits until a stalling file has sent its half; false when none did within the time.
    bool waitForStall(std::chrono::seconds timeout);

private:
    struct File {
        std::string bytes;
        Delivery delivery = Delivery::whole;
    };
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_stalls;
    bool m_stalled = false;
    bool m_ending = false;
    std::map<std::string, File> m_files;
};

/// A release install in a new temporary folder: R/releases/<version>/bin/tarvik for each
/// version, and `current` pointing at the first.
class TestReleaseInstall {
public:
    explicit TestReleaseInstall(std::vector<std::string> versions);
    ~TestReleaseInstall();

    const std::filesystem::path& root() const { return m_root; }
    /// The program of the running (first) release.
    std::filesystem::path executable() const;
    /// The install the running release belongs to; none once `current` points elsewhere.
    std::optional<ReleaseInstall> install() const;
    /// Where `current` and `previous` point ("" when missing), and the releases' names.
    std::string currentTarget() const;
    std::string previousTarget() const;
    std::vector<std::string> releases() const;

private:
    std::filesystem::path m_root;
    std::string m_running;
};

/// The names in a folder, sorted; none when it does not exist.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

} // namespace tarvik::test
