#pragma once
// The few calls of the system's crypto library the program makes (SHA-256, HMAC-SHA256, PBKDF2),
// taken from the library when first needed: most runs never use a password or a
// join code, and the library's loading and relocation would otherwise fall on every start.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace tallisk {

struct TCryptoCalls {
    decltype(&::EVP_sha256) Sha256 = nullptr;
    decltype(&::EVP_MD_CTX_new) ContextNew = nullptr;
    decltype(&::EVP_MD_CTX_free) ContextFree = nullptr;
    decltype(&::EVP_DigestInit_ex) DigestInit = nullptr;
    decltype(&::EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) DigestFinal = nullptr;
    decltype(&::PKCS5_PBKDF2_HMAC) Pbkdf2 = nullptr;
    decltype(&::HMAC) Hmac = nullptr;
    decltype(&::CRYPTO_memcmp) Memcmp = nullptr;
};

// Every call, or null when the library or one of them cannot be found.
const TCryptoCalls* CryptoCalls();

}  // namespace tallisk
