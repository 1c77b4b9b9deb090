/*
 * Walks the clusters of an information reply and decodes the integers in them. The view that
 * findInfoItem returns points into the reply, so the reply's buffer must outlive it.
 */
#include "database/info_reply.h"

#include <ibase.h>

namespace db {

std::optional<std::string_view> findInfoItem(std::string_view reply, char item) {
    std::size_t at = 0;
    while (at + 3 <= reply.size() && reply[at] != isc_info_end) {
        const auto length = static_cast<std::size_t>(littleEndianInteger(reply.substr(at + 1, 2)));
        if (at + 3 + length > reply.size()) {
            return std::nullopt;
        }
        if (reply[at] == item) {
            return reply.substr(at + 3, length);
        }
        at += 3 + length;
    }
    return std::nullopt;
}

std::int64_t littleEndianInteger(std::string_view bytes) {
    std::uint64_t value = 0;
    const std::size_t size = bytes.size() < 8 ? bytes.size() : 8;
    // Starts at the last, most significant byte: 2C 01 becomes 0x012C, which is 300. Empty input
    // gives 0.
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    // Sign-extend values shorter than 8 bytes.
    if (size > 0 && size < 8 && (static_cast<unsigned char>(bytes[size - 1]) & 0x80) != 0) {
        // The single byte FF gets bits 8 to 63 set and becomes -1. Eight bytes are excluded above,
        // as a shift by 64 is undefined.
        value |= ~std::uint64_t{0} << (8 * size);
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace db
