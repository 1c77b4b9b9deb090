#pragma once

#include <string>
#include <string_view>

namespace renumbering {

// Bytes as lowercase hex digits, two per byte: for identities, digests and the
// journal's texts of any bytes.
inline std::string hexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace renumbering
