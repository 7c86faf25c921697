/*
 * Checks which address texts count as local and how a rule object carries that judgement through
 * one request. IsLocalAddress is a plain yes or no on a text, while LocalAddressRule keeps state:
 * unless it is told at construction that the request began in public, the first address handed to
 * Refusal settles it. The order of the Refusal calls on one object therefore matters, and each
 * scenario builds a fresh rule. An empty answer from Refusal means the address may be used.
 */
#include "kestro/backends/http/local_address_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestro::test {

namespace {

using backends::http::http_detail::IsLocalAddress;
using backends::http::http_detail::LocalAddressRule;

TEST(LocalAddress, LoopbackLinkLocalAndPrivateRangesAreLocalAndTheirNeighboursAreNot) {
    const std::vector<std::string> local = {"127.0.0.1",
                                            "127.255.255.254",
                                            "0.0.0.0",
                                            "10.0.0.0",
                                            "10.255.255.255",
                                            "100.64.0.1",
                                            "100.127.255.255",
                                            "169.254.0.1",
                                            "169.254.169.254",
                                            "172.16.0.0",
                                            "172.31.255.255",
                                            "192.168.0.1",
                                            "192.168.255.255",
                                            "::",
                                            "::1",
                                            "[::1]",
                                            "fe80::1",
                                            "febf::1",
                                            "fc00::1",
                                            "fd12:3456::1",
                                            "::ffff:127.0.0.1",
                                            "::ffff:10.1.2.3",
                                            "::ffff:192.168.1.1"};
    const std::vector<std::string> publicOnes = {"1.1.1.1",        "9.255.255.255",   "11.0.0.0",
                                                 "100.63.255.255", "100.128.0.0",     "126.255.255.255",
                                                 "128.0.0.0",      "169.253.255.255", "169.255.0.0",
                                                 "172.15.255.255", "172.32.0.0",      "192.167.255.255",
                                                 "192.169.0.0",    "2001:db8::1",     "2606:4700::1111",
                                                 "fec0::1",        "fbff::1",         "::2",
                                                 "::ffff:8.8.8.8", "localhost",       "",
                                                 "not an address"};
    for (const auto& ip : local) EXPECT_TRUE(IsLocalAddress(ip)) << ip;
    for (const auto& ip : publicOnes) EXPECT_FALSE(IsLocalAddress(ip)) << ip;
}

TEST(LocalAddress, TheFirstAddressOfARequestDecidesWhetherLocalOnesAreOpenToIt) {
    LocalAddressRule publicStart(nullptr, false);
    EXPECT_EQ(publicStart.Refusal("93.184.216.34", "https://cdn.example/a", false), "");
    EXPECT_EQ(publicStart.Refusal("93.184.216.35", "https://cdn2.example/b", true), "");
    EXPECT_EQ(publicStart.Refusal("10.0.0.8", "https://cdn.example/c", false),
              "Refused: https://cdn.example/c leads to the local address 10.0.0.8, and a request that began at a "
              "public address never reaches loopback, link-local or private addresses");

    // A local first address leaves local ones open, and moving on to a public address is allowed
    // as well.
    LocalAddressRule localStart(nullptr, false);
    EXPECT_EQ(localStart.Refusal("192.168.1.20", "https://dev.local/a", false), "");
    EXPECT_EQ(localStart.Refusal("127.0.0.1", "https://localhost/b", true), "");
    EXPECT_EQ(localStart.Refusal("93.184.216.34", "https://cdn.example/c", true), "");

    const std::vector<std::string> takenAsPublic = {"127.0.0.1"};
    LocalAddressRule standIn(&takenAsPublic, false);
    EXPECT_EQ(standIn.Refusal("127.0.0.1", "https://127.0.0.1:1/a", false), "");
    EXPECT_NE(standIn.Refusal("127.0.0.2", "https://127.0.0.2:1/b", true), "");
}

TEST(LocalAddress, AnAddressNamedByADocumentFromAPublicAddressCountsAsBegunThere) {
    LocalAddressRule named(nullptr, true);
    EXPECT_TRUE(named.beganPublic()) << "before any connection";
    EXPECT_EQ(named.Refusal("127.0.0.1", "https://127.0.0.1/pic.png", false),
              "Refused: https://127.0.0.1/pic.png (named by a document from a public address) leads to the local "
              "address 127.0.0.1, and a request that began at a public address never reaches loopback, link-local "
              "or private addresses");
    EXPECT_EQ(named.Refusal("93.184.216.34", "https://cdn.example/pic.png", false), "");

    // With false as the second argument nothing is settled beforehand, and a local first address
    // keeps beganPublic false.
    LocalAddressRule module(nullptr, false);
    EXPECT_FALSE(module.beganPublic());
    EXPECT_EQ(module.Refusal("127.0.0.1", "https://127.0.0.1/config.json", false), "");
    EXPECT_FALSE(module.beganPublic()) << "began at a local address";
}

}  // namespace

}  // namespace kestro::test
