/*
 * POSIX paths are already bytes, so they pass through unconverted.
 */
#include "platform/local_encoding.h"

namespace platform {

std::string localText(const std::filesystem::path& path) {
    return path.native();
}

}  // namespace platform
