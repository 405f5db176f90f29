#pragma once
// A certificate authority made at test time with OpenSSL's libcrypto: nothing is
// committed, every run has its own keys. Servers get certificates for the names
// they are reached by; clients trust the authority through its PEM bundle file.
#include <openssl/ossl_typ.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A server's certificate and private key (owned; freed with the object).
struct ServerIdentity {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;
    ServerIdentity() = default;
    ServerIdentity(const ServerIdentity&) = delete;
    ServerIdentity& operator=(const ServerIdentity&) = delete;
    ~ServerIdentity();
};

class TestAuthority {
public:
    explicit TestAuthority(const std::string& commonName = "Kelbo Test Authority");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    // PEM file holding the authority's certificate (removed with the object).
    const std::string& BundlePath() const { return bundlePath_; }
    std::string BundlePem() const;

    // A certificate for the given names (IP addresses or DNS names), signed by this authority.
    std::shared_ptr<ServerIdentity> Issue(const std::vector<std::string>& names) const;

    // One authority for the whole test process.
    static TestAuthority& Shared();

private:
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
    std::string bundlePath_;
};

} // namespace testing_support
