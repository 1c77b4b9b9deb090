#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "platform/descriptor_posix.h"
#include "platform/stop_signals.h"

namespace platform {

namespace {

using posix::Descriptor;

std::atomic<bool> requestFlag{false};
// The wake-up's write end while an instance exists, -1 otherwise.
std::atomic<int> wakeUpWriteEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A closed terminal (SIGHUP) and Ctrl+\ (SIGQUIT) ask to stop as much as the others.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// What a signal does while nothing has been changed; held by the watching thread
// from a signal to the end of the process, so that noteOnly() returns only once
// no signal can end it any more.
std::mutex endingMutex;
bool endingActive = false;
std::string endingMessage;
int endingStatus = 0;
// The end some time after a signal, under the same mutex.
bool graceActive = false;
std::chrono::milliseconds graceTime{0};
std::string graceMessage;
int graceStatus = 0;

// Touched on the main thread only.
bool installed = false;
std::atomic<bool> stopping{false};
std::thread watcher;
Descriptor readEnd;
Descriptor writeEnd;
sigset_t previousMask;
struct sigaction previous[std::size(kSignals)]{};

void note() {
    requestFlag.store(true);
    const int fd = wakeUpWriteEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

// Only for a thread that let the signals in, which none of ours does: it notes. Being
// there, it also keeps a signal that the parent set to be ignored from being
// discarded before sigwait() sees it.
extern "C" void onStopSignal(int /*signal*/) {
    const int savedErrno = errno;
    note();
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

[[noreturn]] void endProcess(const std::string& message, int status) {
    std::size_t done = 0;
    while (done < message.size()) {
        const ssize_t written =
            ::write(STDERR_FILENO, message.data() + done, message.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    ::_exit(status);
}

using Clock = std::chrono::steady_clock;

// The next signal; false when none came before the deadline, if there is one.
bool waitForSignal(const sigset_t& set, const Clock::time_point* deadline) {
    if (deadline == nullptr) {
        int signal = 0;
        return ::sigwait(&set, &signal) == 0;
    }
    const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timespec timeout{};
    timeout.tv_sec = static_cast<time_t>(seconds.count());
    timeout.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    return ::sigtimedwait(&set, nullptr, &timeout) >= 0;
}

void watch() {
    const sigset_t set = stopSignalSet();
    // Set by the first signal that comes while an end after a grace is asked for.
    bool counting = false;
    Clock::time_point deadline{};
    for (;;) {
        const bool signalled = waitForSignal(set, counting ? &deadline : nullptr);
        if (stopping.load()) {
            return;
        }
        const std::lock_guard<std::mutex> lock(endingMutex);
        if (!signalled) {
            if (counting && Clock::now() >= deadline) {
                if (graceActive) {
                    endProcess(graceMessage, graceStatus);
                }
                counting = false;
            }
            continue;
        }
        if (endingActive) {
            endProcess(endingMessage, endingStatus);
        }
        if (graceActive && !counting) {
            counting = true;
            deadline = Clock::now() + graceTime;
        }
        note();
    }
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals() {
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
    // Also here, for a program that did not block them at its start: then at least
    // this thread and those started from here on never take them.
    const sigset_t set = stopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &set, &previousMask);
    requestFlag.store(false);
    wakeUpWriteEnd.store(writeEnd.get());
    stopping.store(false);
    {
        const std::lock_guard<std::mutex> lock(endingMutex);
        endingActive = false;
        graceActive = false;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_mask = stopSignalSet();
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
    try {
        watcher = std::thread(watch);
    } catch (const std::system_error&) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &previous[i], nullptr);
        }
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        wakeUpWriteEnd.store(-1);
        writeEnd = Descriptor();
        readEnd = Descriptor();
        throw;
    }
    installed = true;
}

StopSignals::~StopSignals() {
    stopping.store(true);
    // Directed at the watching thread, which takes it with sigwait() and returns: it
    // blocks the signal, so nothing is terminated by it.
    // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
    ::pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) == 0 &&
            (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == onStopSignal) {
            ::sigaction(kSignals[i], &previous[i], nullptr);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(endingMutex);
        endingActive = false;
        graceActive = false;
    }
    wakeUpWriteEnd.store(-1);
    writeEnd = Descriptor();
    readEnd = Descriptor();
    requestFlag.store(false);
    installed = false;
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void StopSignals::endAtOnce(const std::string& message, int status) {
    if (!installed) {
        return;
    }
    const std::lock_guard<std::mutex> lock(endingMutex);
    endingMessage = message;
    endingStatus = status;
    endingActive = true;
}

void StopSignals::endWithin(std::chrono::milliseconds grace, const std::string& message,
                            int status) {
    if (!installed) {
        return;
    }
    const std::lock_guard<std::mutex> lock(endingMutex);
    endingActive = false;
    graceActive = true;
    graceTime = grace;
    graceMessage = message;
    graceStatus = status;
}

void StopSignals::noteOnly() {
    const std::lock_guard<std::mutex> lock(endingMutex);
    endingActive = false;
    graceActive = false;
}

bool StopSignals::requested() {
    // A handler put back in front that calls ours after the instance went leaves a
    // flag that means nothing.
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
