#pragma once

#include <filesystem>

namespace platform {

// The folder of the running program's executable. Throws std::system_error when the
// system cannot say.
std::filesystem::path executableFolder();

}  // namespace platform
