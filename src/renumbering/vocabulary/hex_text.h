#pragma once

#include <cstddef>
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

// The bytes of lowercase hex digits, two per byte; false for anything else.
inline bool bytesFromHex(std::string_view digits, std::string& bytes) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    if (digits.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = digit(digits[i]);
        const int low = digit(digits[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

}  // namespace renumbering
