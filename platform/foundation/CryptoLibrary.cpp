// libcrypto's functions the app calls (the MD5 of request signing), bound at the first call (see
// foundation/LazyLibrary.h): no request is signed before the first screen, and libcrypto is a
// large library to load and relocate.
#include <openssl/evp.h>

#include "foundation/LazyLibrary.h"

namespace {
constexpr fnd::LazyLibrary crypto("libcrypto.so.3");
}  // namespace

BEXO_LAZY_FUNCTION(crypto, const EVP_MD*, EVP_md5, (void), ())
BEXO_LAZY_FUNCTION(crypto, int, EVP_Digest,
                   (const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type,
                    ENGINE* impl),
                   (data, count, md, size, type, impl))
