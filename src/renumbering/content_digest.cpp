// What the platforms' digests share: the checks of the calls' order and the hex text.

#include "renumbering/content_digest.h"

#include <system_error>

#include "renumbering/hex_text.h"

namespace renumbering::platform {

void Sha256::add(std::string_view bytes) {
    // One object serves one digest: bytes added after the end are refused with an exception.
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
    // Set before finish() runs, so that the object stays closed even if that call throws, and a
    // second attempt meets the check above.
    finished_ = true;
    const auto digest = finish();
    // The view refers to the local digest, which lives until the hex text has been built.
    return hexText({reinterpret_cast<const char*>(digest.data()), digest.size()});
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.finishHex();
}

}  // namespace renumbering::platform
