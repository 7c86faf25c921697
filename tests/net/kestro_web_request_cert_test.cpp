/*
 * Tests the module's own certificate check, directly and as the handler attached to an HTTP
 * request. Certificates come from throwaway authorities made by the tests, and the CA bundle
 * setting or the platform option decides which authority is trusted. The check takes only a host
 * name, so its verifier comes from the engine that is current, and a test changes that by
 * constructing another engine.
 */
#include "kestro/net/kestro_web_request_cert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "content_server/throwaway_ca.h"
#include "kestro/backends/desktop/desktop_platform.h"
#include "kestro/platform/engine/engine.h"
#include "net_fixture.h"

namespace kestro::test {

namespace {

using kestro::content::CertificateAuthority;
using kestro::content::CertificateRequest;
using kestro::test::NetTest;

// Writes its own authority to a file and names it in the CA bundle setting. The fixture server's
// certificate comes from a different authority, and the handler test below depends on that
// difference.
class KestroWebRequestCertTest : public NetTest {
protected:
    KestroWebRequestCertTest() {
        caFile = world.dataDir() / "trusted-ca.pem";
        kestro::content::WritePem(caFile, trusted.pem());
        engine::Settings::Current().Set(engine::setting::kCaBundle, caFile.string());
    }
    CertificateAuthority trusted{"Trusted Test CA"};
    std::filesystem::path caFile;
};

// An embedder that names its CA only as the platform's option: the module's own certificate
// check trusts it as the HTTP client does, instead of rejecting every server.
TEST(CaBundleDoors, APlatformOptionIsTrustedByTheModulesOwnCheck) {
    kestro::test::TempDir dir;
    CertificateAuthority ca{"Embedder CA"};
    const auto caFile = dir.path() / "embedder-ca.pem";
    kestro::content::WritePem(caFile, ca.pem());
    // Clears the setting so that only the platform option can supply the authority; a leftover
    // value could decide the result instead.
    engine::Settings::Current().Clear();
    std::string error;
    auto store = backends::desktop::DesktopPlatform::OpenStore(dir.path() / "data", &error);
    ASSERT_TRUE(store) << error;
    backends::desktop::DesktopPlatformOptions options;
    options.dataDirectory = dir.path() / "data";
    options.caBundle = caFile.string();
    backends::desktop::DesktopPlatform platform(options, std::move(store));
    engine::Engine running(platform.services());
    EXPECT_TRUE(KestroWebRequestCert("localhost").ValidateCertificate(ca.Issue().der()));
    engine::Settings::Current().Clear();
}

TEST_F(KestroWebRequestCertTest, AcceptsExactlyCertificatesThatPassStandardValidation) {
    CertificateAuthority stranger("Unknown CA");
    CertificateRequest expired;
    expired.notBefore = std::chrono::hours(48);
    // The negative value puts the end of validity 24 hours in the past.
    expired.notAfter = -std::chrono::hours(24);
    CertificateRequest otherHost;
    otherHost.commonName = "elsewhere.example";
    otherHost.dnsNames = {"elsewhere.example"};
    // The addresses are emptied along with the names, so nothing in this certificate matches. It
    // is still signed by the trusted authority, which leaves the host as the only reason to refuse
    // it.
    otherHost.ipAddresses = {};

    EXPECT_TRUE(KestroWebRequestCert("localhost").ValidateCertificate(trusted.Issue().der()));
    EXPECT_TRUE(KestroWebRequestCert("127.0.0.1").ValidateCertificate(trusted.Issue().der()));
    EXPECT_FALSE(KestroWebRequestCert("localhost").ValidateCertificate(stranger.Issue().der())) << "untrusted root";
    EXPECT_FALSE(KestroWebRequestCert("localhost").ValidateCertificate(trusted.Issue(expired).der())) << "expired";
    EXPECT_FALSE(KestroWebRequestCert("localhost").ValidateCertificate(trusted.Issue(otherHost).der())) << "host name";
    EXPECT_FALSE(KestroWebRequestCert("localhost").ValidateCertificate({})) << "no certificate";
}

TEST_F(KestroWebRequestCertTest, APlatformWithoutAVerifierRefusesEveryServerAndSaysSo) {
    // An engine built from empty services has no verifier. While it exists, the check uses it
    // instead of the fixture's engine.
    engine::Engine bare{engine::Services{}};
    world.log().Clear();
    EXPECT_FALSE(KestroWebRequestCert("localhost").ValidateCertificate(trusted.Issue().der()));
    EXPECT_FALSE(KestroWebRequestCert::Handler()(trusted.Issue().der(), "localhost"));
    const std::string line = "KestroWebRequestCert: the platform has no certificate verifier; every server is refused";
    // Two identical lines are expected, one from the direct call and one from the handler.
    EXPECT_EQ(world.log().Texts(), (std::vector<std::string>{line, line}));
}

// The handler decides on its own trust: the client trusts the fixture's CA, the handler is
// given only the CA of the setting.
TEST_F(KestroWebRequestCertTest, AttachedHandlerDecidesWhetherTheRequestIsSent) {
    server.ServeText("/doc", "{}");
    auto send = [&] {
        platform::HttpRequestOptions requestOptions;
        requestOptions.url = Url("/doc");
        requestOptions.certificateHandler = KestroWebRequestCert::Handler();
        auto request = world.http().Send(std::move(requestOptions));
        // EXPECT is used because ASSERT contains a plain return, which a lambda that returns a
        // value cannot have.
        EXPECT_TRUE(world.TickUntil([&] { return request->isDone(); }));
        return request;
    };

    const auto refused = send();
    EXPECT_FALSE(refused->succeeded());
    // The refusal comes before the request is sent, so the server records nothing.
    EXPECT_EQ(server.CountRequests("/doc"), 0);

    // Naming the server's authority is enough for the next request to pass, so the handler must
    // not keep the trust it used before.
    engine::Settings::Current().Set(engine::setting::kCaBundle, server.caFile().string());
    const auto accepted = send();
    EXPECT_TRUE(accepted->succeeded()) << accepted->error();
    EXPECT_EQ(server.CountRequests("/doc"), 1);
}

}  // namespace

}  // namespace kestro::test
