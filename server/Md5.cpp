/*
 * Computes the MD5 digest of text with OpenSSL and returns it as hex from toHex; a failed digest
 * throws instead.
 */
#include "Md5.h"

#include "Text.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace bexo::server {

std::string md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 digest failed");
  }
  return toHex(digest, size);
}

}  // namespace bexo::server
