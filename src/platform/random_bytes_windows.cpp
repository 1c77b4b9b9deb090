/*
 * Fills a string with random bytes from Windows.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <ntsecapi.h>

#include "platform/random_bytes.h"
#include "platform/security_windows.h"

namespace platform {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // One call fills the whole buffer or fails, so there is no loop for partial results.
    if (RtlGenRandom(bytes.data(), static_cast<ULONG>(bytes.size())) == FALSE) {
        windows::fail(GetLastError(), "RtlGenRandom");
    }
    return bytes;
}

}  // namespace platform
