/*
 * Creates a self-signed P-256 certificate for localhost and writes it and its private key as PEM
 * files, so a test can run a TLS server and name the same certificate as the trusted CA.
 * Everything is built and signed in memory before a file is opened.
 */
#pragma once
// A throwaway self-signed certificate for a loopback TLS server.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace net_test {

struct CertificateFiles {
    std::string certificate;
    std::string key;
};

// The directory must already exist, since fopen does not create it. Existing files of these names
// are overwritten, and removing them is left to the caller.
inline std::optional<CertificateFiles> writeSelfSignedCertificate(const std::filesystem::path& dir) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) return std::nullopt;
    // The version field counts from zero, so 2 means X.509 v3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equal to subject makes it self-signed. Signing follows because the signature covers
    // the fields set above.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return std::nullopt;

    CertificateFiles files{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
    File certFile(std::fopen(files.certificate.c_str(), "wb"), std::fclose);
    File keyFile(std::fopen(files.key.c_str(), "wb"), std::fclose);
    // The null cipher writes the key unencrypted, so a server can load it without a passphrase.
    if (!certFile || !keyFile || PEM_write_X509(certFile.get(), cert.get()) != 1 ||
        PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return std::nullopt;
    }
    return files;
}

}  // namespace net_test
