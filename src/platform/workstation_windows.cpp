#include <windows.h>

#include <array>

#include "platform/workstation.h"

namespace platform {

// The ANSI forms: the program's texts are bytes in the ANSI code page.
std::string hostName() {
    std::array<char, MAX_COMPUTERNAME_LENGTH + 1> name{};
    DWORD size = name.size();
    if (GetComputerNameA(name.data(), &size) == 0) {
        return {};
    }
    return std::string(name.data(), size);
}

std::string userName() {
    std::array<char, 257> name{};
    DWORD size = name.size();
    if (GetUserNameA(name.data(), &size) == 0 || size == 0) {
        return {};
    }
    return std::string(name.data(), size - 1);
}

std::int64_t processId() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

bool processRuns(std::int64_t id) {
    if (id <= 0 || id > static_cast<std::int64_t>(MAXDWORD)) {
        return false;
    }
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) {
        // Another user's process may not be opened, but it runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace platform
