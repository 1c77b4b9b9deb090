/*
 * Names the computer and the account and reads random bytes through POSIX and Linux calls.
 */
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "renumbering/workstation.h"

namespace renumbering::platform {

std::string hostName() {
    std::array<char, 256> name{};
    // One byte less than the array, so that the zero it was filled with still ends a name that was
    // cut.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null `found` means that the account has no entry, hence both tests.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr) {
        return found->pw_name;
    }
    // Without an entry the account is given by number, such as "uid 1000".
    return "uid " + std::to_string(geteuid());
}

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may give fewer bytes than asked, so the loop goes on from `got`; a signal
        // before any byte arrives (EINTR) just repeats the call.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

}  // namespace renumbering::platform
