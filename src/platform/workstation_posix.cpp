/*
 * Asks the system for the computer's name, the effective user's account name and the process id.
 */
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "platform/workstation.h"

namespace platform {

std::string hostName() {
    std::array<char, 256> name{};
    // The last byte is kept back and stays zero, so the text is ended even if a long name is cut.
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    return name.data();
}

std::string userName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_name != nullptr) {
        return found->pw_name;
    }
    return "uid " + std::to_string(geteuid());
}

std::int64_t processId() {
    return ::getpid();
}

}  // namespace platform
