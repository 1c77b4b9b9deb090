#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// Bytes as lowercase hex digits, two per byte: how the fault client logs the bytes
// of a call, and how the tests write what they expect to find there.
inline std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    return text;
}

}  // namespace testing_support
