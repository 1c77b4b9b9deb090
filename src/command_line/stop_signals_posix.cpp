#include "command_line/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace command_line {

namespace {

std::atomic<bool> stopFlag{false};
std::atomic<bool> installed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void onStopSignal(int /*signal*/) {
    stopFlag.store(true);
}

struct sigaction previous[2]{};
sigset_t previousMask;

void unblock() {
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signal : kSignals) {
        sigaddset(&mask, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
}

void install() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // The database work goes on until the record is complete: its system calls must
    // not fail for the signal.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

StopSignals::StopSignals() {
    stopFlag.store(false);
    installed.store(true);
    // Threads inherit the mask: the client library's, started from here on, never
    // take the signals, which reach this thread only.
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signal : kSignals) {
        sigaddset(&mask, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &mask, &previousMask);
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
    }
    install();
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    installed.store(false);
}

void StopSignals::reclaim() {
    install();
    unblock();
}

bool StopSignals::requested() {
    return installed.load() && stopFlag.load();
}

std::optional<std::string> readInputLine() {
    std::string line;
    // Waiting in poll(), which a signal always interrupts, so that an interrupt at
    // the question answers it.
    for (;;) {
        if (StopSignals::requested()) {
            return std::nullopt;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace command_line
