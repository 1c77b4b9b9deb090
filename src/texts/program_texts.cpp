#include "texts/program_texts.h"

#include <array>
#include <cstdio>

#include "texts/operator_texts.h"

namespace texts {

namespace {

// Windows-1252: A-Z, the accented capitals but the multiplication sign, and the four
// capitals of the 0x80 row that have a small letter.
char lowerCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
        return static_cast<char>(byte + 0x20);
    }
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
        return static_cast<char>(byte + 0x10);
    }
    if (byte == 0x9F) {
        return static_cast<char>(0xFF);
    }
    return c;
}

}  // namespace

std::string applicationTitle(const std::string& executableFileName) {
    std::string title = executableFileName.substr(0, executableFileName.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        title[i] = lowerCase(title[i]);
    }
    return title;
}

std::string errorKindName(const std::string& typeName) {
    const std::size_t separator = typeName.rfind("::");
    return separator == std::string::npos ? typeName : typeName.substr(separator + 2);
}

std::string startupReport(const std::string& kind, const std::string& module, std::uint32_t address,
                          const std::string& message) {
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08X", static_cast<unsigned>(address));
    const std::string fields[] = {kind, module, hex.data(), boxText(message)};
    const std::string pattern = kStartupReport;
    std::string text;
    // "%1" to "%4", each once; a field's own text is not searched again.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '4') {
            text += fields[pattern[i + 1] - '1'];
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}

}  // namespace texts
