/*
 * Turns passwords into two unrelated kinds of text: a SHA-256 hex string tied to a computer name,
 * and a salted PBKDF2 digest for storing with a board. Both reach the crypto library through
 * CryptoCalls(), which can be null, and throw std::runtime_error when a digest can't be made.
 * Checking a board password takes the salt out of the stored text, derives the whole text again
 * and compares the two. The salt and digest lengths fix the stored form at 31 characters, and that
 * length is also how a digest is recognised.
 */
#include "common/Password.h"

#include <memory>
#include <stdexcept>

#include "common/CryptoCalls.h"
#include "platform/Machine.h"

namespace tallisk {

std::string ScramblePasswordForMachine(const std::string& password) {
    return ScramblePasswordForMachine(password, platform::ComputerName());
}

std::string ScramblePasswordForMachine(const std::string& password, const std::string& computerName) {
    const std::string secret = password.empty() ? "*" : password;
    const TCryptoCalls* crypto = CryptoCalls();
    // Without the library both the pointer and its deleter are null; unique_ptr doesn't call the
    // deleter for a null pointer, and the !context test ends the condition before crypto is used.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
        crypto ? crypto->ContextNew() : nullptr, crypto ? crypto->ContextFree : nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The name's terminating zero keeps "ab" + "c" apart from "a" + "bc".
    if (!context || crypto->DigestInit(context.get(), crypto->Sha256(), nullptr) != 1 ||
        crypto->DigestUpdate(context.get(), computerName.c_str(), computerName.size() + 1) != 1 ||
        crypto->DigestUpdate(context.get(), secret.data(), secret.size()) != 1 ||
        crypto->DigestFinal(context.get(), digest, &length) != 1)
        // Callers search for the result: an empty text would match any side file.
        throw std::runtime_error("SHA-256 is not available");
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first, so byte 0x3f is written "3f".
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0xF]);
    }
    return text;
}

namespace {

// An array rather than a pointer, so sizeof counts the closing zero and sizeof - 1 is the tag
// length, 4.
constexpr char kDigestTag[] = "$P1$";
constexpr int kSaltBytes = 8, kDigestBytes = 12;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Only in the fuzzing build (see common/CMakeLists.txt): its digests never meet a real board.
constexpr int kIterations = 1;
#else
// The count isn't part of the stored text, so changing it makes existing digests stop matching.
constexpr int kIterations = 100000;
#endif
// These follow from the byte counts at 6 bits a character: 64 bits need 11 characters and 96 bits
// need exactly 16.
constexpr std::size_t kSaltChars = 11, kDigestChars = 16;

std::string Base64Url(const unsigned char* bytes, int n) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    unsigned bits = 0;
    int held = 0;
    for (int i = 0; i < n; ++i) {
        bits = bits << 8 | bytes[i];
        held += 8;
        while (held >= 6) {
            held -= 6;
            text.push_back(kAlphabet[(bits >> held) & 63]);
        }
    }
    // Leftover bits are filled up with zeros on the right and no "=" is added; 8 bytes give ten
    // characters and 4 bits, which make the eleventh.
    if (held > 0) text.push_back(kAlphabet[(bits << (6 - held)) & 63]);
    return text;
}

// The salt goes in as its text characters, not decoded back to bytes, so anyone deriving the same
// digest must pass the same text.
std::string DigestWithSalt(const std::string& password, const std::string& salt) {
    unsigned char digest[kDigestBytes];
    const TCryptoCalls* crypto = CryptoCalls();
    if (!crypto || crypto->Pbkdf2(password.data(), static_cast<int>(password.size()),
                                  reinterpret_cast<const unsigned char*>(salt.data()),
                                  static_cast<int>(salt.size()), kIterations, crypto->Sha256(), kDigestBytes,
                                  digest) != 1)
        throw std::runtime_error("PBKDF2 is not available");
    return kDigestTag + salt + Base64Url(digest, kDigestBytes);
}

}  // namespace

bool IsBoardPasswordDigest(const std::string& stored) {
    return stored.size() == sizeof kDigestTag - 1 + kSaltChars + kDigestChars &&
           stored.compare(0, sizeof kDigestTag - 1, kDigestTag) == 0;
}

// Each call draws a new salt, so hashing one password twice gives different texts; compare through
// CheckBoardPassword instead.
std::string HashBoardPassword(const std::string& password) {
    if (password.empty() || IsBoardPasswordDigest(password)) return password;
    return DigestWithSalt(password, NewPasswordSalt());
}

std::string NewPasswordSalt() {
    unsigned char salt[kSaltBytes];
    if (!platform::SecureRandomBytes(salt, kSaltBytes)) throw std::runtime_error("no random salt");
    return Base64Url(salt, kSaltBytes);
}

std::string DigestPasswordWithSalt(const std::string& password, const std::string& salt) {
    return DigestWithSalt(password, salt);
}

std::string BoardPasswordSalt(const std::string& stored) {
    return IsBoardPasswordDigest(stored) ? stored.substr(sizeof kDigestTag - 1, kSaltChars) : std::string();
}

bool CheckBoardPassword(const std::string& password, const std::string& stored) {
    if (stored.empty()) return true;
    if (!IsBoardPasswordDigest(stored)) return password == stored;
    const std::string salt = stored.substr(sizeof kDigestTag - 1, kSaltChars);
    // Both texts are 31 characters, so comparing stored.size() bytes stays inside each.
    const std::string again = DigestWithSalt(password, salt);
    // The digest was made, so the library's calls are there.
    return CryptoCalls()->Memcmp(again.data(), stored.data(), stored.size()) == 0;
}

}  // namespace tallisk
