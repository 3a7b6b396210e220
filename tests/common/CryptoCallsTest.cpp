// The crypto library's calls, taken from the library on first use, give the published answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/CryptoCalls.h"

namespace tallisk {
namespace {

// Gives two lower-case digits per byte, most significant first, so the byte 0x0a becomes "0a" and
// a 32-byte digest becomes 64 characters.
std::string Hex(const unsigned char* bytes, std::size_t n) {
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The table holds function pointers into the library, so each known answer also proves that a
// pointer was bound to the right function with the right parameter order.
TEST(CryptoCalls, GiveThePublishedAnswersOfSha256HmacAndPbkdf2) {
    const TCryptoCalls* crypto = CryptoCalls();
    ASSERT_NE(crypto, nullptr);
    EXPECT_EQ(CryptoCalls(), crypto) << "taken once";

    // FIPS 180-2, "abc".
    std::unique_ptr<EVP_MD_CTX, decltype(crypto->ContextFree)> context(crypto->ContextNew(),
                                                                       crypto->ContextFree);
    // Large enough for any digest the library makes. The HMAC step reuses it, and length is
    // written anew by each call.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The context must pass through init, update and final in this order; each returns 1 on
    // success.
    ASSERT_EQ(crypto->DigestInit(context.get(), crypto->Sha256(), nullptr), 1);
    ASSERT_EQ(crypto->DigestUpdate(context.get(), "abc", 3), 1);
    ASSERT_EQ(crypto->DigestFinal(context.get(), digest, &length), 1);
    EXPECT_EQ(Hex(digest, length), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // RFC 4231, test case 2.
    const char* key = "Jefe";
    const char* data = "what do ya want for nothing?";
    // HMAC reports success with a pointer to the result, not with 1, hence the comparison with
    // null.
    ASSERT_NE(crypto->Hmac(crypto->Sha256(), key, 4, reinterpret_cast<const unsigned char*>(data),
                           std::strlen(data), digest, &length),
              nullptr);
    EXPECT_EQ(Hex(digest, length), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    // RFC 7914 section 11, PBKDF2-HMAC-SHA256 with one iteration (first 32 bytes).
    unsigned char derived[32];
    ASSERT_EQ(crypto->Pbkdf2("passwd", 6, reinterpret_cast<const unsigned char*>("salt"), 4, 1,
                             crypto->Sha256(), sizeof derived, derived),
              1);
    EXPECT_EQ(Hex(derived, sizeof derived),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");

    // Equality is zero. For different bytes just a nonzero result is expected, with no ordering to
    // rely on.
    EXPECT_EQ(crypto->Memcmp("abcd", "abcd", 4), 0);
    EXPECT_NE(crypto->Memcmp("abcd", "abce", 4), 0);
}

}  // namespace
}  // namespace tallisk
