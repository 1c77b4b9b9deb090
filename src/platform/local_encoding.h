#pragma once

#include <filesystem>
#include <string>

namespace platform {

// A path as the program's texts carry it: bytes in the local 8-bit encoding (on
// Windows the ANSI code page; a character it lacks becomes '?').
std::string localText(const std::filesystem::path& path);

}  // namespace platform
