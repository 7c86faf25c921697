/*
 * Supplies the HTTP client with a certificate check bound to a host and a CA bundle path. Each
 * handler call builds a short-lived object for its host and asks it to verify the certificate.
 */
#include "net/kestro_web_request_cert.h"

#include <utility>

#include "platform/engine/settings.h"
#include "platform/http/certificate_verification.h"

namespace kestro {

namespace {

std::string CaBundleSetting() { return engine::Settings::Current().GetOr(engine::setting::kCaBundle, ""); }

}  // namespace

KestroWebRequestCert::KestroWebRequestCert(std::string host)
    : KestroWebRequestCert(std::move(host), CaBundleSetting()) {}

KestroWebRequestCert::KestroWebRequestCert(std::string host, std::string caBundlePath)
    : host_(std::move(host)), caBundlePath_(std::move(caBundlePath)) {}

bool KestroWebRequestCert::ValidateCertificate(std::span<const std::uint8_t> certificateData) const {
    return engine::VerifyServerCertificate(certificateData, host_, caBundlePath_);
}

engine::CertificateHandler KestroWebRequestCert::Handler() {
    // The capture is evaluated when Handler runs, so a later change of the setting does not reach
    // a handler already made.
    return [caBundlePath = CaBundleSetting()](std::span<const std::uint8_t> der, const std::string& host) {
        return KestroWebRequestCert(host, caBundlePath).ValidateCertificate(der);
    };
}

}  // namespace kestro
