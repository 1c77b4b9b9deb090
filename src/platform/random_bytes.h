#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Bytes from the system's source of randomness. Throws std::system_error when there
// is none.
std::string randomBytes(std::size_t count);

}  // namespace platform
