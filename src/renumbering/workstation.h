#pragma once

// Where a run works, as the operator would name it: one implementation per platform
// (workstation_posix.cpp, workstation_windows.cpp), chosen by the build.

#include <cstddef>
#include <string>

namespace renumbering::platform {

// This computer's name; "" when the system does not say.
std::string hostName();

// The operating-system account the program runs as; "" when the system does not say.
std::string userName();

// Bytes from the system's source of randomness. Throws std::system_error when there
// is none.
std::string randomBytes(std::size_t count);

}  // namespace renumbering::platform
