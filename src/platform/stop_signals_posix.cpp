#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iterator>

#include "platform/descriptor_posix.h"
#include "platform/stop_signals.h"

namespace platform {

namespace {

using posix::Descriptor;

// What the handler touches: lock-free atomics only, and write().
std::atomic<bool> requestFlag{false};
// The wake-up's write end while an instance is installed, -1 otherwise.
std::atomic<int> wakeUpWriteEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT};

// Touched on the main thread only.
bool installed = false;
bool blockedInNewThreads = false;
Descriptor readEnd;
Descriptor writeEnd;
sigset_t previousMask;
struct sigaction previous[std::size(kSignals)]{};
// The handlers that reclaim() took out of the way, put back when the instance goes:
// without us they would be in front.
struct Displaced {
    bool any = false;
    struct sigaction action {};
};
Displaced displaced[std::size(kSignals)];

extern "C" void onStopSignal(int /*signal*/) {
    const int savedErrno = errno;
    requestFlag.store(true);
    const int fd = wakeUpWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

struct sigaction ourAction() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_mask = stopSignalSet();
    // The database work goes on until the record is complete: its system calls must
    // not fail for the signal.
    action.sa_flags = SA_RESTART;
    return action;
}

}  // namespace

StopSignals::StopSignals(Delivery delivery) {
    if (installed) {
        throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy),
                                "stop signals are already handled");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        posix::fail(errno, "pipe for the stop signals");
    }
    readEnd = Descriptor(fds[0]);
    writeEnd = Descriptor(fds[1]);
    blockedInNewThreads = delivery == Delivery::ConstructingThread;
    if (blockedInNewThreads) {
        // Threads inherit the mask: the client library's, started from here on, never
        // take the signals, which reach this thread only.
        const sigset_t set = stopSignalSet();
        ::pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    }
    requestFlag.store(false);
    wakeUpWriteEnd.store(writeEnd.get());
    installed = true;
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        displaced[i] = {};
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], displaced[i].any ? &displaced[i].action : &previous[i], nullptr);
    }
    if (blockedInNewThreads) {
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
    wakeUpWriteEnd.store(-1);
    writeEnd = Descriptor();
    readEnd = Descriptor();
    requestFlag.store(false);
    installed = false;
}

void StopSignals::reclaim() {
    if (!installed) {
        return;
    }
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], &action, &current) == 0 &&
            ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != onStopSignal)) {
            displaced[i] = {true, current};
        }
    }
    if (blockedInNewThreads) {
        const sigset_t set = stopSignalSet();
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
}

bool StopSignals::requested() {
    // A displaced handler that calls ours after the instance went leaves a flag that
    // means nothing.
    return wakeUpWriteEnd.load() >= 0 && requestFlag.load();
}

int StopSignals::wakeUp() const {
    return readEnd.get();
}

bool StopSignals::drainWakeUp() {
    char buffer[64];
    bool any = false;
    while (readEnd.valid() && ::read(readEnd.get(), buffer, sizeof buffer) > 0) {
        any = true;
    }
    return any;
}

}  // namespace platform
