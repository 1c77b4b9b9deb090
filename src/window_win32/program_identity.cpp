/*
 * Derives the executable's bare file name from its module path and builds from it the application
 * title and the modal report for an error that stops the start.
 */
#include "window_win32/program_identity.h"

#include <windows.h>

#include <cstdint>
#include <typeinfo>
#include <vector>

#include "database/database_name.h"
#include "platform/demangle.h"
#include "texts/operator_texts.h"
#include "texts/program_texts.h"
#include "window_win32/boxes.h"

namespace win32_window {

std::string executableFileName() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit comes back cut, with length equal to the buffer size, so only a
        // smaller length is complete; otherwise the buffer doubles, 260 to 520, and the call
        // repeats.
        if (length < path.size()) {
            const std::string full(path.data(), length);
            return std::string(db::fileNameOf(full));
        }
        path.resize(path.size() * 2);
    }
}

std::string applicationTitle() {
    return texts::applicationTitle(executableFileName());
}

std::string startupReportText(const std::exception& error) {
    // Only the low 32 bits of the address are kept in a 64-bit build.
    const auto place = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&error));
    return texts::startupReport(texts::errorKindName(platform::typeName(typeid(error))),
                                executableFileName(), place, error.what());
}

void showStartupFailureReport(const std::exception& error) {
    errorBox(nullptr, texts::kStartupFailureTitle, startupReportText(error));
}

}  // namespace win32_window
