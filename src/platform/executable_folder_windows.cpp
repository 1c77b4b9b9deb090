/*
 * Asks Windows for the full path of the running executable and drops the file name.
 */
#include <windows.h>

#include <vector>

#include "platform/executable_folder.h"
#include "platform/security_windows.h"

namespace platform {

std::filesystem::path executableFolder() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) {
        windows::fail(GetLastError(), "GetModuleFileNameW");
    }
    // A path that does not fit is cut short and its length given as the buffer size.
    if (length >= name.size()) {
        windows::fail(ERROR_INSUFFICIENT_BUFFER, "GetModuleFileNameW");
    }
    return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
}

}  // namespace platform
