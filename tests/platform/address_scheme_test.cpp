/*
 * Checks platform::AddressScheme against a table of addresses and plain paths, comparing each
 * result with the scheme expected.
 */
#include "kestro/platform/http/address_scheme.h"

#include <gtest/gtest.h>

namespace kestro::test {

namespace {

TEST(AddressSchemeTest, IsTheLowerCasedSchemeOrNothingForAPath) {
    const struct {
        const char* url;
        const char* scheme;
    } cases[] = {
        {"https://cdn.example/a.png", "https"},
        {"HTTP://cdn.example/", "http"},
        {"file:///etc/passwd", "file"},
        {"svn+ssh://host/x", "svn+ssh"},
        {"clips/a.mp4", ""},
        {"/abs/path:with colon", ""},
        {":no-scheme", ""},
        {"1http://x", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::AddressScheme(c.url), c.scheme) << c.url;
}

}  // namespace

}  // namespace kestro::test
