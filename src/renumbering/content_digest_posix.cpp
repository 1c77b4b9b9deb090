/*
 * Hashes the bytes in one call to OpenSSL's EVP interface and spells the digest out as hex.
 */
#include <openssl/evp.h>

#include <system_error>

#include "renumbering/content_digest.h"

namespace renumbering::platform {

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::system_error(std::make_error_code(std::errc::io_error), "SHA-256");
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        // The high four bits come first, so byte 0xAF becomes "af" and 0x05 keeps its zero.
        out += digits[digest[i] >> 4];
        out += digits[digest[i] & 15];
    }
    return out;
}

}  // namespace renumbering::platform
