/*
 * Makes a throwaway certificate authority with libcrypto. The constructor generates a P-256 key,
 * self-signs a CA certificate and writes it as PEM to a uniquely named temporary file. Issue
 * generates a fresh key for a server, signs its certificate with the authority's key and puts the
 * given names in the subject alternative names. Every failure goes through Fail and throws
 * std::runtime_error. The destructors free the OpenSSL objects, and the authority also deletes its
 * bundle file.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string("test certificates: ") + what); }

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        Fail("key generation failed");
    return key;
}

bool IsIpAddress(const std::string& name)
{
    // Sixteen bytes hold an IPv6 address; a name that parses as neither family is taken as a DNS
    // name.
    unsigned char buffer[16];
    return inet_pton(AF_INET, name.c_str(), buffer) == 1 || inet_pton(AF_INET6, name.c_str(), buffer) == 1;
}

void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value)
{
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    // X509_add_ext stores its own copy, so the extension is freed here once it is added.
    if (!ext || !X509_add_ext(cert, ext, -1))
        Fail("cannot add an extension");
    X509_EXTENSION_free(ext);
}

// A version 3 certificate for the key, valid from an hour ago for a week.
X509* NewCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer)
{
    X509* cert = X509_new();
    if (!cert)
        Fail("out of memory");
    // The version field is zero-based: 2 means X.509 version 3, which extensions need.
    X509_set_version(cert, 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        Fail("no random serial");
    // Clearing the top bit keeps the 128-bit DER integer positive.
    serial[0] &= 0x7f; // positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Without an issuer, the certificate names itself as its issuer, as a self-signed one does.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

std::string TempBundlePath()
{
    // The process id and the counter keep the paths apart across test processes and across
    // authorities in one process.
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path();
    return (dir / ("kelbo-test-ca-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pem")).string();
}

} // namespace

ServerIdentity::~ServerIdentity()
{
    X509_free(certificate);
    EVP_PKEY_free(key);
}

TestAuthority::TestAuthority(const std::string& commonName)
{
    key_ = NewKey();
    certificate_ = NewCertificate(key_, commonName, nullptr);
    X509V3_CTX ctx;
    // Issuer and subject are the certificate itself, so the subject key identifier hashes its own
    // public key.
    X509V3_set_ctx(&ctx, certificate_, certificate_, nullptr, nullptr, 0);
    AddExtension(certificate_, &ctx, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(certificate_, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(certificate_, &ctx, NID_subject_key_identifier, "hash");
    if (!X509_sign(certificate_, key_, EVP_sha256()))
        Fail("cannot sign the authority");
    bundlePath_ = TempBundlePath();
    std::ofstream out(bundlePath_, std::ios::binary | std::ios::trunc);
    out << BundlePem();
    if (!out)
        Fail("cannot write the bundle");
}

TestAuthority::~TestAuthority()
{
    std::error_code ec;
    std::filesystem::remove(bundlePath_, ec);
    X509_free(certificate_);
    EVP_PKEY_free(key_);
}

std::string TestAuthority::BundlePem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate_);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The memory BIO's data is not NUL-terminated, so the length from BIO_get_mem_data bounds the
    // copy.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

std::shared_ptr<ServerIdentity> TestAuthority::Issue(const std::vector<std::string>& names) const
{
    auto identity = std::make_shared<ServerIdentity>();
    identity->key = NewKey();
    identity->certificate = NewCertificate(identity->key, names.empty() ? "server" : names.front(), certificate_);
    X509V3_CTX ctx;
    // Setting the authority as issuer lets keyid:always copy its subject key identifier into the
    // server certificate.
    X509V3_set_ctx(&ctx, certificate_, identity->certificate, nullptr, nullptr, 0);
    AddExtension(identity->certificate, &ctx, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(identity->certificate, &ctx, NID_key_usage, "critical,digitalSignature,keyAgreement");
    AddExtension(identity->certificate, &ctx, NID_ext_key_usage, "serverAuth");
    AddExtension(identity->certificate, &ctx, NID_subject_key_identifier, "hash");
    AddExtension(identity->certificate, &ctx, NID_authority_key_identifier, "keyid:always");
    std::string alt;
    for (const std::string& name : names)
        alt += (alt.empty() ? "" : ",") + std::string(IsIpAddress(name) ? "IP:" : "DNS:") + name;
    if (!alt.empty())
        AddExtension(identity->certificate, &ctx, NID_subject_alt_name, alt);
    // Signed with the authority's key, not the server's, so clients that trust the bundle accept
    // it.
    if (!X509_sign(identity->certificate, key_, EVP_sha256()))
        Fail("cannot sign the server certificate");
    return identity;
}

TestAuthority& TestAuthority::Shared()
{
    // A function-local static, built on the first call with the default name; its bundle file is
    // removed at process exit.
    static TestAuthority authority;
    return authority;
}

} // namespace testing_support
