/*
 * Checks the verdict and the error text of the server certificate verifier against certificates
 * made on the spot. The fixture starts a content server and captures the leaf it presents through
 * a real HTTPS request; the remaining tests issue their own certificates from a throwaway CA or
 * pass bytes that are none. Each refusal is matched by its exact message, so a certificate refused
 * for the wrong reason fails too. The last test runs the verifier inside a certificate handler,
 * where intermediates sent by the server count.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "content_server/content_server.h"
#include "content_server/throwaway_ca.h"
#include "kestro/backends/http/curl_http_client.h"
#include "kestro/backends/http/openssl_certificate_verifier.h"
#include "kestro/platform/http/http_client.h"
#include "support/safety_deadline.h"

namespace kestro::test {

namespace {

using namespace std::chrono_literals;
using backends::http::VerifyServerCertificate;
using kestro::content::CertificateAuthority;
using kestro::content::CertificateRequest;
using kestro::content::ContentServer;
using platform::HttpRequestOptions;

// A CA file written for the test, removed afterwards.
class CaFile {
public:
    explicit CaFile(const std::string& pem) {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter keeps
        // the files of one process apart. The file lives as long as this object, so the object has
        // to outlast every verification that reads path().
        path_ = std::filesystem::path(::testing::TempDir()) /
                ("kestro-ca-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".pem");
        kestro::content::WritePem(path_, pem);
    }
    ~CaFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

bool PollUntilDone(platform::HttpClient& client, const platform::HttpRequest& request) {
    // The request only gets on while this thread calls Poll, so waiting without polling would run
    // into the deadline. The steady clock keeps changes of the system time from cutting the wait
    // short or drawing it out.
    const auto deadline = std::chrono::steady_clock::now() + kSafetyDeadline;
    while (!request.isDone()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The leaf certificate the fixture presents, as a certificate handler receives it.
std::vector<std::uint8_t> FixtureLeaf(const ContentServer& server) {
    platform::HttpClientOptions options;
    options.caBundlePath = server.caFile().string();
    auto client = backends::http::MakeCurlHttpClient(options);
    // Shared by the handler and this function: the handler's copy of the pointer keeps the buffer
    // alive even if the wait below gives up while the request is still under way. The mutex covers
    // a handler that runs on another thread.
    auto leaf = std::make_shared<std::pair<std::mutex, std::vector<std::uint8_t>>>();
    HttpRequestOptions requestOptions;
    requestOptions.url = server.baseUrl() + "/any";
    requestOptions.certificateHandler = [leaf](std::span<const std::uint8_t> der, const std::string&) {
        std::lock_guard lock(leaf->first);
        // The span only borrows the certificate's bytes, so they are copied out before the handler
        // returns.
        leaf->second.assign(der.begin(), der.end());
        return true;
    };
    auto request = client->Send(requestOptions);
    // Only the end of the request matters, not its status. If the handler never ran, the result is
    // empty, which the first fixture test rules out.
    EXPECT_TRUE(PollUntilDone(*client, *request));
    std::lock_guard lock(leaf->first);
    return leaf->second;
}

class FixtureCertificate : public ::testing::Test {
protected:
    ContentServer server;
    // Has to stay below server: members are initialised in order, and this one sends a request to
    // the running server.
    std::vector<std::uint8_t> der = FixtureLeaf(server);
};

TEST_F(FixtureCertificate, PassesWithTheCaForItsAddressAndName) {
    ASSERT_FALSE(der.empty());
    // A value that success has to clear, so the empty text checked below cannot be a leftover.
    std::string error = "unset";
    EXPECT_TRUE(VerifyServerCertificate(der, "127.0.0.1", server.caFile().string(), &error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(VerifyServerCertificate(der, "localhost", server.caFile().string(), &error)) << error;
}

TEST_F(FixtureCertificate, FailsWithoutTheCa) {
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(der, "127.0.0.1", "", &error));
    EXPECT_EQ(error, "unable to get local issuer certificate");
}

TEST_F(FixtureCertificate, FailsWithAnotherCa) {
    CertificateAuthority other("Other CA");
    CaFile file(other.pem());
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(der, "127.0.0.1", file.path(), &error));
    // The bundle is readable but holds no issuer of the leaf, so the chain breaks off at the same
    // point as with no CA at all. The text is OpenSSL's own wording.
    EXPECT_EQ(error, "unable to get local issuer certificate");
}

TEST_F(FixtureCertificate, FailsForAnotherHost) {
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(der, "other.example", server.caFile().string(), &error));
    EXPECT_EQ(error, "hostname mismatch");
    // An address is matched as an IP address rather than as a host name, hence a message of its
    // own.
    EXPECT_FALSE(VerifyServerCertificate(der, "10.1.2.3", server.caFile().string(), &error));
    EXPECT_EQ(error, "IP address mismatch");
    EXPECT_FALSE(VerifyServerCertificate(der, "", server.caFile().string(), &error));
}

TEST_F(FixtureCertificate, FailsWhenTheCaBundleCannotBeRead) {
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(der, "127.0.0.1", "/nonexistent/ca.pem", &error));
    EXPECT_EQ(error, "Cannot read the CA bundle /nonexistent/ca.pem");
}

TEST(VerifyServerCertificate, FailsForAnExpiredCertificate) {
    CertificateAuthority ca;
    CaFile file(ca.pem());
    CertificateRequest requestOptions;
    // Both limits count from now, notBefore into the past and notAfter into the future. This
    // certificate was valid from 48 hours ago until 24 hours ago.
    requestOptions.notBefore = 48h;
    requestOptions.notAfter = -24h;
    const auto expired = ca.Issue(requestOptions);
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(expired.der(), "127.0.0.1", file.path(), &error));
    EXPECT_EQ(error, "certificate has expired");
    // The counter-check: the same CA file accepts a certificate with the default dates, so the
    // refusal above came from the dates.
    EXPECT_TRUE(VerifyServerCertificate(ca.Issue().der(), "127.0.0.1", file.path(), &error)) << error;
}

TEST(VerifyServerCertificate, FailsForACertificateNotYetValid) {
    CertificateAuthority ca;
    CaFile file(ca.pem());
    CertificateRequest requestOptions;
    // With both signs the other way round, validity starts in 24 hours and ends in 48.
    requestOptions.notBefore = -24h;
    requestOptions.notAfter = 48h;
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(ca.Issue(requestOptions).der(), "127.0.0.1", file.path(), &error));
    EXPECT_EQ(error, "certificate is not yet valid");
}

TEST(VerifyServerCertificate, FailsForDataThatIsNoCertificate) {
    const std::vector<std::uint8_t> junk{1, 2, 3, 4};
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(junk, "127.0.0.1", "", &error));
    EXPECT_EQ(error, "The data is not a DER certificate");
}

TEST(VerifyServerCertificate, FailsForALeafOfAnUnseenIntermediate) {
    CertificateAuthority root("Root");
    const auto intermediate = root.MakeIntermediate("Intermediate");
    // The bundle holds the root only. The leaf names the intermediate as its issuer, and outside a
    // connection nothing supplies that link.
    CaFile file(root.pem());
    std::string error;
    EXPECT_FALSE(VerifyServerCertificate(intermediate.Issue().der(), "127.0.0.1", file.path(), &error));
    EXPECT_EQ(error, "unable to get local issuer certificate");
}

TEST(VerifyServerCertificate, CompletesTheChainWithIntermediatesTheServerSent) {
    ContentServer::Options options;
    options.withIntermediate = true;
    ContentServer server(options);
    server.ServeText("/config", "{}");

    platform::HttpClientOptions clientOptions;
    clientOptions.caBundlePath = server.caFile().string();
    auto client = backends::http::MakeCurlHttpClient(clientOptions);
    const std::string caFile = server.caFile().string();
    auto verdict = std::make_shared<std::pair<std::mutex, std::string>>();
    HttpRequestOptions requestOptions;
    requestOptions.url = server.baseUrl() + "/config";
    // What the portal scene's certificate handler does.
    requestOptions.certificateHandler = [caFile, verdict](std::span<const std::uint8_t> der, const std::string& host) {
        std::string error;
        // The handler passes on just the leaf, and the bundle is the server's CA file, yet the
        // chain has to complete. That works only from within the handler, where the intermediates
        // of the current connection can be found; compare the test above.
        const bool ok = VerifyServerCertificate(der, host, caFile, &error);
        std::lock_guard lock(verdict->first);
        verdict->second = ok ? "ok" : error;
        return ok;
    };
    auto request = client->Send(requestOptions);
    ASSERT_TRUE(PollUntilDone(*client, *request));
    EXPECT_TRUE(request->succeeded()) << request->error();
    std::lock_guard lock(verdict->first);
    EXPECT_EQ(verdict->second, "ok");
}

}  // namespace

}  // namespace kestro::test
