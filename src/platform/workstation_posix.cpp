/*
 * Answers who and where the process is, and whether another process is alive, from system calls
 * made afresh each time with nothing kept between them.
 */
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/workstation.h"

namespace platform {

std::string hostName() {
    std::array<char, 256> name{};
    // The last byte stays zero, so even a cut-off name ends properly.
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

bool processRuns(std::int64_t id) {
    // Zero and negative ids would address process groups. The cast catches ids too wide for pid_t:
    // with 32 bits, 4294967297 would turn into 1.
    if (id <= 0 || id != static_cast<pid_t>(id)) {
        return false;
    }
    // Signal 0 only asks; EPERM is a process that runs as another user.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace platform
