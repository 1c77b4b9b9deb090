/*
 * Fills a string from the kernel's random source, looping until it is full.
 */
#include <sys/random.h>

#include "platform/descriptor_posix.h"
#include "platform/random_bytes.h"

namespace platform {

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked, so each call continues after the last; a count of
    // 0 makes none.
    while (got < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            posix::fail(errno, "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace platform
