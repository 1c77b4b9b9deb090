#include "window/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <stdexcept>

namespace {

// What the handler touches: lock-free atomics only, and write().
std::atomic<bool> pendingFlag{false};
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The handlers that reclaim() took out of the way, put back when the instance goes:
// without us they would be in front. Touched on the main thread only.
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

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (writeEnd.load() >= 0) {
        throw std::runtime_error("termination signals are already handled");
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot make the pipe for termination signals");
    }
    readEnd_ = fds[0];
    pendingFlag.store(false);
    writeEnd.store(fds[1]);
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drainPipe);
    const struct sigaction action = ourAction();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        displaced[i] = {};
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], displaced[i].any ? &displaced[i].action : &previous_[i], nullptr);
    }
    const int fd = writeEnd.exchange(-1);
    delete notifier_;
    ::close(fd);
    ::close(readEnd_);
    pendingFlag.store(false);
}

bool TerminationSignals::pending() {
    // A displaced handler that calls ours after the instance went leaves a flag
    // that means nothing.
    return writeEnd.load() >= 0 && pendingFlag.load();
}

void TerminationSignals::reclaim() {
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

void TerminationSignals::drainPipe() {
    char buffer[64];
    bool any = false;
    while (::read(readEnd_, buffer, sizeof buffer) > 0) {
        any = true;
    }
    if (any) {
        emit requested();
    }
}
