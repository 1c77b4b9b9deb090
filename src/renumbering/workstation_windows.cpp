#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include <array>
#include <system_error>

#include "renumbering/workstation.h"

namespace renumbering::platform {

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

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (RtlGenRandom(bytes.data(), static_cast<ULONG>(bytes.size())) == FALSE) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "RtlGenRandom");
    }
    return bytes;
}

}  // namespace renumbering::platform
