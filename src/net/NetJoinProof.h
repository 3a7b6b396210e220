#pragma once
// Proof that a joining board knows the join code, without the code crossing the network.  The
// server sends a nonce and a salt ('N'); the joining board derives the key from the code it was
// given and the salt (PBKDF2-HMAC-SHA256, as board passwords are kept) and answers with its own
// nonce and an HMAC-SHA256 of both nonces under that key ('A').  The server compares in constant
// time.  The code is six random digits per serving start, or the board password when one is set.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallisk {

using TJoinNonce = std::array<std::uint8_t, 16>;

// The answer's length: header, letter, the joining board's nonce and the MAC.  No message of a
// connection that has not proved the code needs to be longer.
constexpr std::int32_t kJoinAnswerBytes = 8 + 16 + 32;

struct TJoinSecret {
    std::string salt;
    std::string key;
};

std::string NewJoinCode();
TJoinNonce NewJoinNonce();
// The server's secret for a serving start: from the board's stored password when it has one,
// else from the code.
TJoinSecret MakeJoinSecret(const std::string& code, const std::string& storedBoardPassword);
// The joining side's key for the salt the server sent.
std::string JoinKeyFor(const std::string& code, const std::string& salt);

std::vector<std::uint8_t> MakeJoinChallenge(const TJoinNonce& nonce, const std::string& salt);
struct TJoinChallenge {
    TJoinNonce nonce{};
    std::string salt;
};
std::optional<TJoinChallenge> ParseJoinChallenge(const std::uint8_t* message, std::int32_t length);

std::vector<std::uint8_t> MakeJoinAnswer(const std::string& key, const TJoinNonce& serverNonce);
bool CheckJoinAnswer(const std::string& key, const TJoinNonce& serverNonce, const std::uint8_t* message,
                     std::int32_t length);

}  // namespace tallisk
