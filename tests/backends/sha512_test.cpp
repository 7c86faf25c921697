/*
 * Checks SHA-512 against published digests, then checks that the raw and hex forms agree and that
 * input length, not a NUL byte, ends the message.
 */
#include "kestro/platform/crypto/sha512.h"

#include <gtest/gtest.h>

namespace kestro::test {

namespace {

// The last message is 112 bytes long. With the padding byte and the 16-byte length it needs 129
// bytes, one more than a 128-byte block, so the padding spills into a second block.
TEST(Sha512, MatchesTheFipsVectors) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Sha512Hex(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Sha512, RawDigestAndTextWithNulBytes) {
    const std::string abc = "abc";
    const auto raw = platform::Sha512(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()));
    // These are the first and last bytes of the "abc" digest in the table above.
    EXPECT_EQ(raw.front(), 0xdd);
    EXPECT_EQ(raw.back(), 0x9f);

    // The explicit length keeps the bytes after the NUL; without it the string would be just "a".
    const std::string withNul("a\0b", 3);
    const std::vector<std::uint8_t> bytes(withNul.begin(), withNul.end());
    EXPECT_EQ(platform::Sha512Hex(bytes), platform::Sha512Hex(withNul));
    EXPECT_NE(platform::Sha512Hex(withNul), platform::Sha512Hex("a"));
}

}  // namespace

}  // namespace kestro::test
