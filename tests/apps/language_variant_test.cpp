/*
 * Checks how a language named in a query string selects a file beside the requested document,
 * first as a plain path computation and then through a running HTTPS server over a temporary
 * directory. An empty path means there is no variant to look for.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "content_server/content_server.h"
#include "content_server/language_variant.h"
#include "kestro/platform/storage/files.h"
#include "support/test_world.h"

namespace kestro::test {

namespace {

// The language goes before the file name's own extension. The dot in the directory "v1.2" doesn't
// count, so "/feeds/v1.2/onboarding" simply gains ".fr" at its end.
TEST(LanguageVariant, TheQuerysLanguageNamesTheFileBesideTheDocument) {
    const struct {
        const char* path;
        const char* query;
        const char* variant;
    } cases[] = {
        {"/program/feeds/onboarding.json", "app_id=KTR&language=fr", "/program/feeds/onboarding.fr.json"},
        {"/program/feeds/onboarding.json", "language=en-US", "/program/feeds/onboarding.en-US.json"},
        {"/feeds/v1.2/onboarding", "language=fr", "/feeds/v1.2/onboarding.fr"},
        {"/program/feeds/onboarding.json", "app_id=KTR", ""},
        {"/program/feeds/onboarding.json", "language=", ""},
        {"/program/feeds/onboarding.json", "language=../../etc", ""},
        {"/program/feeds/onboarding.json", "xlanguage=fr", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(content::LanguageVariantPath(c.path, c.query), c.variant) << c.path << "?" << c.query;
}

TEST(LanguageVariant, TheContentServerAnswersFromTheVariantWhenItExistsAndFromTheDocumentOtherwise) {
    kestro::test::TempDir dir;
    ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() / "onboarding.json", "english"));
    ASSERT_TRUE(platform::WriteTextFileAtomic(dir.path() / "onboarding.fr.json", "french"));
    content::ContentServer server;
    server.ServeDirectory("/", dir.path());
    httplib::SSLClient client("127.0.0.1", server.port());
    // The client verifies certificates, so without the server's CA file the handshake would fail
    // and Get would give no response.
    client.set_ca_cert_path(server.caFile().c_str());
    // No onboarding.de.json exists, so "de" gets the plain document with status 200, not a 404.
    for (const auto& [target, body] : {std::pair{"/onboarding.json?app_id=a&language=fr", "french"},
                                       {"/onboarding.json?app_id=a&language=de", "english"},
                                       {"/onboarding.json?app_id=a", "english"}}) {
        const auto res = client.Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 200) << target;
        EXPECT_EQ(res->body, body) << target;
    }
}

}  // namespace

}  // namespace kestro::test
