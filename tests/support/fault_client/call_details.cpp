/*
 * Turns raw call arguments into hex text for the log, masking the passwords in a DPB first; a null
 * pointer gives an empty string throughout.
 */
#include "support/fault_client/call_details.h"

#include <cstring>
#include <string_view>

#include "support/hex_text.h"

namespace fault_client {

std::string hex(const void* bytes, long length) {
    if (bytes == nullptr || length <= 0) {
        return {};
    }
    return testing_support::hexOf(
        std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

std::string maskedDpbHex(const ISC_SCHAR* dpb, short length) {
    if (dpb == nullptr || length <= 0) {
        return "";
    }
    // Masking works on this copy, so the caller's buffer keeps the real password.
    std::string bytes(dpb, static_cast<std::size_t>(length));
    bool parsed = static_cast<unsigned char>(bytes[0]) == isc_dpb_version1;
    // Byte 0 is the version; then each item is a tag, a length byte and its value. For one item of
    // length 3 in a 6-byte buffer, at goes from 1 to 6 and the loop ends with parsed still true.
    std::size_t at = 1;
    while (parsed && at < bytes.size()) {
        const auto tag = static_cast<unsigned char>(bytes[at]);
        if (at + 1 >= bytes.size()) {
            parsed = false;
            break;
        }
        const auto size = static_cast<unsigned char>(bytes[at + 1]);
        const std::size_t value = at + 2;
        if (value + size > bytes.size()) {
            parsed = false;
            break;
        }
        if (tag == isc_dpb_password || tag == isc_dpb_password_enc) {
            std::memset(bytes.data() + value, '*', size);
        }
        at = value + size;
    }
    if (!parsed) {
        return "unparsed-" + std::to_string(length) + "-bytes";
    }
    return hex(bytes.data(), length);
}

std::string databaseNameHex(const ISC_SCHAR* name, short length) {
    if (name == nullptr) {
        return "";
    }
    return hex(name, length > 0 ? length : static_cast<long>(std::strlen(name)));
}

}  // namespace fault_client
