/*
 * Makes and checks the messages by which a joining board proves that it knows the join code. The
 * server keeps the salt and key from MakeJoinSecret and sends a fresh nonce with the salt; the
 * other side parses them, derives its key with JoinKeyFor and answers with MakeJoinAnswer.
 * CheckJoinAnswer then computes the same MAC again, so it needs the very nonce that went out in
 * the challenge. Nothing is stored here: the caller keeps nonce and secret between the steps.
 */
#include "net/NetJoinProof.h"

#include <cstring>
#include <stdexcept>

#include "common/CryptoCalls.h"
#include "common/Password.h"
#include "net/NetWire.h"
#include "platform/Machine.h"

namespace tallisk {
namespace {

constexpr std::size_t kMacBytes = 32;
// The header spells the length out in numbers; this stops the build if the two drift apart.
static_assert(kJoinAnswerBytes == 8 + 16 + kMacBytes);
constexpr std::size_t kMaxSalt = 64;
constexpr char kChallenge = 'N', kAnswer = 'A';

// Throws instead of returning, so no code or nonce is ever made from an unfilled buffer.
void RandomBytes(std::uint8_t* out, int n) {
    // The kernel's source: no library set-up on the program's start, where the first code is made.
    if (!platform::SecureRandomBytes(out, static_cast<std::size_t>(n)))
        throw std::runtime_error("no random bytes");
}

std::array<std::uint8_t, kMacBytes> Mac(const std::string& key, const TJoinNonce& server,
                                        const TJoinNonce& client) {
    // The server's nonce comes first. Both sides have to use this order, or a right key gives a
    // different MAC.
    std::uint8_t both[32];
    std::memcpy(both, server.data(), 16);
    std::memcpy(both + 16, client.data(), 16);
    std::array<std::uint8_t, kMacBytes> out{};
    unsigned int length = 0;
    const TCryptoCalls* crypto = CryptoCalls();
    if (!crypto ||
        !crypto->Hmac(crypto->Sha256(), key.data(), static_cast<int>(key.size()), both, sizeof both,
                      out.data(), &length) ||
        length != kMacBytes)
        throw std::runtime_error("HMAC-SHA256 is not available");
    return out;
}

}  // namespace

std::string NewJoinCode() {
    std::uint8_t bytes[4];
    RandomBytes(bytes, 4);
    const std::uint32_t n = ReadWord(bytes) % 1000000u;
    std::string code = std::to_string(n);
    // Pads with zeros to six digits: 42 becomes 000042.
    return std::string(6 - code.size(), '0') + code;
}

TJoinNonce NewJoinNonce() {
    TJoinNonce nonce{};
    RandomBytes(nonce.data(), static_cast<int>(nonce.size()));
    return nonce;
}

TJoinSecret MakeJoinSecret(const std::string& code, const std::string& storedBoardPassword) {
    TJoinSecret secret;
    if (IsBoardPasswordDigest(storedBoardPassword)) {
        secret.salt = BoardPasswordSalt(storedBoardPassword);
        // The stored digest is itself the key, so the joining side has to arrive at exactly this
        // string from the password and the salt.
        secret.key = storedBoardPassword;
        return secret;
    }
    secret.salt = NewPasswordSalt();
    // A board written before digests keeps its password in clear: it still is the code.
    secret.key = JoinKeyFor(storedBoardPassword.empty() ? code : storedBoardPassword, secret.salt);
    return secret;
}

std::string JoinKeyFor(const std::string& code, const std::string& salt) {
    return DigestPasswordWithSalt(code, salt);
}

std::vector<std::uint8_t> MakeJoinChallenge(const TJoinNonce& nonce, const std::string& salt) {
    std::string tail(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    tail += salt.substr(0, kMaxSalt);
    return MakeCommand(kChallenge, tail);
}

std::optional<TJoinChallenge> ParseJoinChallenge(const std::uint8_t* message, std::int32_t length) {
    // Accepts 25 to 88 bytes: header, nonce and a salt of 1 to 64. The length is tested first, so
    // the letter is not read from a message too short to hold it.
    if (length < 8 + 16 + 1 || length > 8 + 16 + static_cast<std::int32_t>(kMaxSalt) ||
        message[4] != kChallenge)
        return std::nullopt;
    TJoinChallenge c;
    std::memcpy(c.nonce.data(), message + 8, 16);
    c.salt.assign(reinterpret_cast<const char*>(message + 24), static_cast<std::size_t>(length - 24));
    return c;
}

std::vector<std::uint8_t> MakeJoinAnswer(const std::string& key, const TJoinNonce& serverNonce) {
    // A new nonce for each answer, so two answers to one challenge differ even under the same key.
    const TJoinNonce mine = NewJoinNonce();
    const std::array<std::uint8_t, kMacBytes> mac = Mac(key, serverNonce, mine);
    std::string tail(reinterpret_cast<const char*>(mine.data()), mine.size());
    tail.append(reinterpret_cast<const char*>(mac.data()), mac.size());
    return MakeCommand(kAnswer, tail);
}

bool CheckJoinAnswer(const std::string& key, const TJoinNonce& serverNonce, const std::uint8_t* message,
                     std::int32_t length) {
    // The exact length of 56 keeps the reads below inside the message: the nonce at 8 to 23, the
    // MAC at 24 to 55.
    if (length != kJoinAnswerBytes || message[4] != kAnswer) return false;
    TJoinNonce client{};
    std::memcpy(client.data(), message + 8, 16);
    const std::array<std::uint8_t, kMacBytes> expected = Mac(key, serverNonce, client);
    // The answer was made, so the library's calls are there.
    return CryptoCalls()->Memcmp(expected.data(), message + 24, kMacBytes) == 0;
}

}  // namespace tallisk
