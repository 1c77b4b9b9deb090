// What the platforms' digests share: the checks of the calls' order and the hex text.

#include "platform/sha256.h"

#include <cstdio>
#include <system_error>

namespace platform {

void Sha256::add(std::string_view bytes) {
    if (finished_) {
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "SHA-256 already finished");
    }
    update(bytes);
}

std::string Sha256::finishHex() {
    if (finished_) {
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "SHA-256 already finished");
    }
    // Set before finish() runs, so that a digest whose finish() threw also refuses further calls
    // instead of using its state again.
    finished_ = true;
    std::string hex;
    for (const unsigned char byte : finish()) {
        // Two digits and the terminating null. The padding keeps leading zeros: byte 10 gives
        // "0a", so 32 bytes give 64 digits.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        hex += digits;
    }
    return hex;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.finishHex();
}

}  // namespace platform
