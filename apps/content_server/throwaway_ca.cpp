/*
 * Builds X.509 certificates in memory: self-signed roots, intermediates below them and server
 * leaves. The constructor, MakeIntermediate and Issue each make a fresh key and pass it to
 * MakeCertificate, which fills in the fields, adds the extensions and signs last. A null issuer
 * makes the result self-signed; otherwise the calling authority's certificate and key act as
 * issuer. ToPem, ToDer and WritePem turn finished certificates into text, bytes and files.
 * Failures surface as std::runtime_error.
 */
#include "content_server/throwaway_ca.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace kestro::content {

namespace {

[[noreturn]] void Fail(const std::string& what) {
    // This text stays in place when OpenSSL's error queue is empty, so the message is complete
    // either way.
    char buffer[256] = "no OpenSSL error";
    if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, buffer, sizeof buffer);
    // ERR_get_error took only the oldest entry; the rest are dropped so that a later failure
    // doesn't report them as its own.
    ERR_clear_error();
    throw std::runtime_error("test certificates: " + what + ": " + buffer);
}

PKeyPtr NewKey() {
    PKeyPtr key(EVP_EC_gen("P-256"));
    if (!key) Fail("EC key generation");
    return key;
}

void AddExtension(X509* cert, X509V3_CTX* context, int nid, const std::string& value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str());
    if (!extension) Fail("extension " + value);
    // X509_add_ext stores a copy, at the end because of the -1, so the extension made here still
    // has to be freed.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// issuer/issuerKey null: self-signed.
X509Ptr MakeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                        bool isCa, const CertificateRequest* server) {
    // `server` must be non-null when isCa is false, since the leaf branch reads its names. For a
    // CA it is null, and the fixed validity below applies.
    X509Ptr cert(X509_new());
    if (!cert) Fail("X509_new");
    X509_set_version(cert.get(), X509_VERSION_3);

    BIGNUM* serial = BN_new();
    // At most 63 random bits: the serial fits in eight bytes with the sign bit clear, and
    // certificates from one issuer are told apart without a counter.
    BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);

    // Both values are offsets from now in seconds, and `before` is negated below. A request with
    // notBefore 48h and notAfter -24h gives -172800 and -86400, a period that ended a day ago. A
    // CA runs from an hour ago to ten 365-day years ahead.
    const long before = server ? static_cast<long>(server->notBefore.count()) : 3600L;
    const long after = server ? static_cast<long>(server->notAfter.count()) : 10L * 365 * 24 * 3600;
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -before);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), after);

    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Kestro tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // A self-signed certificate names itself as issuer, so the subject has to be complete before
    // it is copied here.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    // The key must be set before the extensions: the "hash" key identifier is computed from it.
    X509_set_pubkey(cert.get(), subjectKey);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    AddExtension(cert.get(), &context, NID_subject_key_identifier, "hash");
    // "keyid:always" copies the issuer's subject key identifier and fails if it has none;
    // certificates made here carry one from the line above.
    if (issuer) AddExtension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
    if (isCa) {
        AddExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), &context, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(cert.get(), &context, NID_ext_key_usage, "serverAuth");
        std::string names;
        for (const auto& dns : server->dnsNames) names += (names.empty() ? "" : ",") + std::string("DNS:") + dns;
        for (const auto& ip : server->ipAddresses) names += (names.empty() ? "" : ",") + std::string("IP:") + ip;
        if (!names.empty()) AddExtension(cert.get(), &context, NID_subject_alt_name, names);
    }

    // The signature covers all the fields and extensions, so nothing may change after this.
    if (X509_sign(cert.get(), issuerKey ? issuerKey : subjectKey, EVP_sha256()) == 0) Fail("X509_sign");
    return cert;
}

}  // namespace

std::string ToPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    // `data` points into the BIO's own buffer, so the text is copied before BIO_free.
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

std::vector<std::uint8_t> ToDer(X509* cert) {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, and the caller frees it with
    // OPENSSL_free.
    const int length = i2d_X509(cert, &der);
    if (length <= 0) Fail("i2d_X509");
    std::vector<std::uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

void WritePem(const std::filesystem::path& file, const std::string& pem) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << pem;
    if (!out) throw std::runtime_error("test certificates: cannot write " + file.string());
}

CertificateAuthority::CertificateAuthority(const std::string& commonName) : key_(NewKey()) {
    cert_ = MakeCertificate(key_.get(), commonName, nullptr, nullptr, true, nullptr);
}

CertificateAuthority CertificateAuthority::MakeIntermediate(const std::string& commonName) const {
    PKeyPtr key = NewKey();
    // Signed with this authority's key but holding its own, so the result can issue leaves after
    // this object is gone.
    X509Ptr cert = MakeCertificate(key.get(), commonName, cert_.get(), key_.get(), true, nullptr);
    return CertificateAuthority(std::move(cert), std::move(key));
}

IssuedCertificate CertificateAuthority::Issue(const CertificateRequest& requestOptions) const {
    IssuedCertificate issued;
    issued.key = NewKey();
    issued.cert = MakeCertificate(issued.key.get(), requestOptions.commonName, cert_.get(), key_.get(), false,
                                  &requestOptions);
    return issued;
}

}  // namespace kestro::content
