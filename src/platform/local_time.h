#pragma once

#include <ctime>

namespace platform {

// The local time of a moment.
std::tm localTime(std::time_t moment);

}  // namespace platform
