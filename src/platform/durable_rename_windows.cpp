#include <windows.h>

#include "platform/durable_rename.h"
#include "platform/security_windows.h"

namespace platform {

void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING: never over a file that stands there.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        windows::fail(GetLastError());
    }
}

}  // namespace platform
