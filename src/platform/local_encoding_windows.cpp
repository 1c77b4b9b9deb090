/*
 * Converts a wide path to the ANSI code page in two calls, one to measure and one to write.
 */
#include <windows.h>

#include "platform/local_encoding.h"

namespace platform {

std::string localText(const std::filesystem::path& path) {
    // Not path::string(), which gives UTF-8 with some runtimes.
    const std::wstring& wide = path.native();
    // A length of 0 is an error to WideCharToMultiByte, so an empty path is answered here.
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace platform
