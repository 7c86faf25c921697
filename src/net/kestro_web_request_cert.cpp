/*
 * Checks server certificates through the platform's verifier, for one host name per object.
 * Handler takes the setting and the verifier once, then builds a short-lived validator for each
 * certificate it is given.
 */
#include "kestro/net/kestro_web_request_cert.h"

#include <utility>

#include "kestro/platform/engine/engine.h"
#include "kestro/platform/engine/log.h"
#include "kestro/platform/engine/settings.h"
#include "kestro/platform/http/certificate_verification.h"

namespace kestro {

namespace {

std::string CaBundleSetting() { return engine::Settings::Current().GetOr(engine::setting::kCaBundle, ""); }

// The returned pointer is not owned, and handlers keep a copy, so the verifier must outlive them.
// Null is passed on, and ValidateCertificate turns it into a refusal.
const platform::CertificateVerifier* PlatformVerifier() {
    const platform::CertificateVerifier* verifier = engine::Platform().certificates;
    if (!verifier)
        engine::LogError("KestroWebRequestCert: the platform has no certificate verifier; every server is refused");
    return verifier;
}

}  // namespace

KestroWebRequestCert::KestroWebRequestCert(std::string host)
    : KestroWebRequestCert(std::move(host), CaBundleSetting(), PlatformVerifier()) {}

KestroWebRequestCert::KestroWebRequestCert(std::string host, std::string caBundlePath,
                                           const platform::CertificateVerifier* verifier)
    : host_(std::move(host)), caBundlePath_(std::move(caBundlePath)), verifier_(verifier) {}

bool KestroWebRequestCert::ValidateCertificate(std::span<const std::uint8_t> certificateData) const {
    return verifier_ && verifier_->Verify(certificateData, host_, caBundlePath_);
}

platform::CertificateHandler KestroWebRequestCert::Handler() {
    // These captures are evaluated when the handler is made, so a later change of the CA bundle
    // setting does not reach existing handlers.
    return [caBundlePath = CaBundleSetting(), verifier = PlatformVerifier()](std::span<const std::uint8_t> der,
                                                                             const std::string& host) {
        return KestroWebRequestCert(host, caBundlePath, verifier).ValidateCertificate(der);
    };
}

}  // namespace kestro
