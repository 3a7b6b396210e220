/*
 * Fills a table of function pointers from the system's crypto library on the first request and
 * hands out the same table afterwards. The table is given out complete or not at all, so callers
 * test one pointer instead of each entry.
 */
#include "common/CryptoCalls.h"

#include <openssl/opensslv.h>

#include "platform/Modules.h"

namespace tallisk {
namespace {

// Two steps are needed: the outer macro expands the version number before # turns it into text.
// With major version 3 the name is "libcrypto.so.3".
#define TALLISK_CRYPTO_TEXT(x) #x
#define TALLISK_CRYPTO_SONAME(major) "libcrypto.so." TALLISK_CRYPTO_TEXT(major)
// The library of the major version the program was built against.
constexpr const char* kCryptoLibrary = TALLISK_CRYPTO_SONAME(OPENSSL_VERSION_MAJOR);
#undef TALLISK_CRYPTO_SONAME
#undef TALLISK_CRYPTO_TEXT

// The pointer's type comes from the table's field, so name and field must belong together; the
// cast checks nothing.
template <typename F>
bool TakeCryptoCall(F& call, const char* name) {
    call = reinterpret_cast<F>(platform::SystemLibrarySymbol(kCryptoLibrary, name));
    return call != nullptr;
}

}  // namespace

const TCryptoCalls* CryptoCalls() {
    // Initialised once, even when threads arrive together. A failure is kept as well: later calls
    // return null without trying again.
    static const TCryptoCalls* const calls = [] {
        static TCryptoCalls c;
        const bool all = TakeCryptoCall(c.Sha256, "EVP_sha256") &&
                         TakeCryptoCall(c.ContextNew, "EVP_MD_CTX_new") &&
                         TakeCryptoCall(c.ContextFree, "EVP_MD_CTX_free") &&
                         TakeCryptoCall(c.DigestInit, "EVP_DigestInit_ex") &&
                         TakeCryptoCall(c.DigestUpdate, "EVP_DigestUpdate") &&
                         TakeCryptoCall(c.DigestFinal, "EVP_DigestFinal_ex") &&
                         TakeCryptoCall(c.Pbkdf2, "PKCS5_PBKDF2_HMAC") && TakeCryptoCall(c.Hmac, "HMAC") &&
                         TakeCryptoCall(c.Memcmp, "CRYPTO_memcmp");
        return all ? &c : nullptr;
    }();
    return calls;
}

}  // namespace tallisk
