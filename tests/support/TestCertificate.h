#pragma once

#include <filesystem>

namespace tarvik::test {

/// A self-signed certificate for 127.0.0.1 and its key, made fresh and written as PEM files
/// into a folder of their own, which goes with the object.
class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    const std::filesystem::path& certificatePath() const { return m_certificate; }
    const std::filesystem::path& keyPath() const { return m_key; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_certificate;
    std::filesystem::path m_key;
};

} // namespace tarvik::test
