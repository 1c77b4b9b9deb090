/*
 * Takes the folder from the link Linux keeps at /proc/self/exe.
 */
#include "platform/executable_folder.h"

namespace platform {

std::filesystem::path executableFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace platform
