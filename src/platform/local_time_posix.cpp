/*
 * Uses localtime_r, which fills the caller's tm, not a shared one.
 */
#include "platform/local_time.h"

namespace platform {

std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

}  // namespace platform
