#pragma once

#include <filesystem>

namespace platform {

// Renames a closed file to a name that nothing holds yet, written through to the disk
// with the folder that holds it. Throws std::system_error.
void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
