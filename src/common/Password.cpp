#include "common/Password.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/Machine.h"

namespace tallisk {

std::string ScramblePasswordForMachine(const std::string& password) {
    return ScramblePasswordForMachine(password, platform::ComputerName());
}

std::string ScramblePasswordForMachine(const std::string& password, const std::string& computerName) {
    const std::string secret = password.empty() ? "*" : password;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The name's terminating zero keeps "ab" + "c" apart from "a" + "bc".
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), computerName.c_str(), computerName.size() + 1) != 1 ||
        EVP_DigestUpdate(context.get(), secret.data(), secret.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        // Callers search for the result: an empty text would match any side file.
        throw std::runtime_error("SHA-256 is not available");
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0xF]);
    }
    return text;
}

}  // namespace tallisk
