#include "renumbering/settings/ini_text_encoding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace renumbering {

namespace {

// Windows-1252 bytes 0x80..0x9F. Windows maps the five unassigned bytes to the C1
// controls of the same number and back, so those count as characters that fit.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kNoFit = '?';

char ansiByte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return kNoFit;
}

std::string fromUtf16(std::string_view bytes, bool littleEndian) {
    std::string result;
    result.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        const auto unit =
            static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second);
        // Surrogates fall outside the table, so each half of a pair gives a '?'.
        result.push_back(ansiByte(unit));
    }
    return result;
}

// The length of the well-formed UTF-8 sequence at the start of bytes and its
// character, or 0 when it is malformed (overlong forms and surrogates included).
std::size_t utf8Sequence(std::string_view bytes, char32_t& c) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (next & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return 0;
    }
    return length;
}

std::string fromUtf8(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = utf8Sequence(bytes, c);
        // A malformed sequence costs its first byte only, so the next character
        // is read as it stands.
        result.push_back(length == 0 ? kNoFit : ansiByte(c));
        bytes.remove_prefix(length == 0 ? 1 : length);
    }
    return result;
}

}  // namespace

std::string settingsTextAsAnsi(std::string text) {
    const std::string_view view(text);
    if (view.starts_with("\xFF\xFE")) {
        return fromUtf16(view.substr(2), true);
    }
    if (view.starts_with("\xFE\xFF")) {
        return fromUtf16(view.substr(2), false);
    }
    if (view.starts_with("\xEF\xBB\xBF")) {
        return fromUtf8(view.substr(3));
    }
    return text;
}

}  // namespace renumbering
