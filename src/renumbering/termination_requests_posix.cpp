#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <stdexcept>

#include "renumbering/termination_requests.h"

namespace renumbering::termination {

namespace {

// What the handler touches: lock-free atomics only, and write().
std::atomic<bool> pendingFlag{false};
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Touched on the main thread only.
int readEnd = -1;
struct sigaction previous[std::size(kSignals)]{};
// The handlers that reclaim() took out of the way, put back by uninstall(): without
// us they would be in front.
struct Displaced {
    bool any = false;
    struct sigaction action {};
};
Displaced displaced[std::size(kSignals)];

void onTerminationSignal(int /*signal*/) {
    const int savedErrno = errno;
    pendingFlag.store(true);
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

struct sigaction ourAction() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    return action;
}

}  // namespace

int install() {
    if (writeEnd.load() >= 0) {
        throw std::runtime_error("termination signals are already handled");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the pipe for termination signals");
    }
    readEnd = fds[0];
    pendingFlag.store(false);
    writeEnd.store(fds[1]);
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        displaced[i] = {};
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
    return readEnd;
}

void uninstall() {
    if (writeEnd.load() < 0) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], displaced[i].any ? &displaced[i].action : &previous[i], nullptr);
    }
    const int fd = writeEnd.exchange(-1);
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
    pendingFlag.store(false);
}

bool pending() {
    // A displaced handler that calls ours after uninstall() leaves a flag that means
    // nothing.
    return writeEnd.load() >= 0 && pendingFlag.load();
}

void reclaim() {
    if (writeEnd.load() < 0) {
        return;
    }
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], &action, &current) == 0 &&
            ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != onTerminationSignal)) {
            displaced[i] = {true, current};
        }
    }
}

bool drainWakeUp() {
    char buffer[64];
    bool any = false;
    while (readEnd >= 0 && ::read(readEnd, buffer, sizeof buffer) > 0) {
        any = true;
    }
    return any;
}

}  // namespace renumbering::termination
