/*
 * Generates a P-256 key and a certificate with OpenSSL in the constructor, writes both as PEM
 * files and removes their folder in the destructor, so the paths are usable only while the object
 * lives.
 */
#include "support/TestCertificate.h"

#include "Uuid.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <stdexcept>

namespace tarvik::test {

// The file paths are built from m_folder, so it must stay declared before them in the class.
TestCertificate::TestCertificate()
    : m_folder(std::filesystem::temp_directory_path() / ("tarvik-tls-" + newUuidText())),
      m_certificate(m_folder / "certificate.pem"), m_key(m_folder / "key.pem") {
    std::filesystem::create_directories(m_folder);
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago to an hour ahead, so a slightly different clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer copies the finished subject, so this must follow the CN entry. The signature
    // comes last because it covers the fields set before it.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());

    FILE* file = std::fopen(m_key.c_str(), "w");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    file = std::fopen(m_certificate.c_str(), "w");
    PEM_write_X509(file, certificate);
    std::fclose(file);
    X509_free(certificate);
    EVP_PKEY_free(key);
}

TestCertificate::~TestCertificate() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

} // namespace tarvik::test
