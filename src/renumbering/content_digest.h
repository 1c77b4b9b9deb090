#pragma once

// SHA-256 from the system's own cryptography library: one implementation per
// platform (content_digest_posix.cpp, content_digest_windows.cpp), chosen by the build.

#include <string>
#include <string_view>

namespace renumbering::platform {

// The SHA-256 digest of the bytes, as 64 lowercase hex digits. Throws
// std::system_error when the library fails.
std::string sha256Hex(std::string_view bytes);

}  // namespace renumbering::platform
