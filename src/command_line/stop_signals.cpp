/*
 * Turns the two stop signals into an atomic flag, and reads an input line that gives up once the
 * flag is set. On POSIX the constructor blocks the signals, saves the handlers it finds and
 * installs its own; reclaim() installs them again and unblocks the signals in the calling thread.
 * Until then a stop may stay pending instead of setting the flag. The flag, the saved handlers and
 * the saved mask are shared by the whole process, so instances must not overlap.
 */
#include "command_line/stop_signals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace command_line {

namespace {

std::atomic<bool> stopFlag{false};
std::atomic<bool> installed{false};
// A signal handler may touch an atomic only if it takes no lock: a lock held by the interrupted
// thread would never be released.
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void onStopSignal(int /*signal*/) {
    stopFlag.store(true);
}

#ifndef _WIN32
// Entries stand in the order of kSignals; the constructor and destructor pair them by index.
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
#endif

}  // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in, so that a stop left from an earlier instance does not end
    // this one.
    stopFlag.store(false);
    installed.store(true);
#ifndef _WIN32
    // Threads inherit the mask: the client library's, started from here on, never
    // take the signals, which reach this thread only.
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signal : kSignals) {
        sigaddset(&mask, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &mask, &previousMask);
#endif
#ifdef _WIN32
    for (const int signal : kSignals) {
        std::signal(signal, onStopSignal);
    }
#else
    // Saved before install(), or the destructor would put our own handler back.
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(kSignals[i], nullptr, &previous[i]);
    }
    install();
#endif
}

StopSignals::~StopSignals() {
#ifdef _WIN32
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
#else
    // Handlers go back before the mask, so a signal still pending meets the earlier handler.
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
#endif
    installed.store(false);
}

void StopSignals::reclaim() {
#ifdef _WIN32
    for (const int signal : kSignals) {
        std::signal(signal, onStopSignal);
    }
#else
    // The handler first: a signal held back by the mask is delivered as soon as it is unblocked,
    // and must find ours there.
    install();
    unblock();
#endif
}

bool StopSignals::requested() {
    return installed.load() && stopFlag.load();
}

std::optional<std::string> readInputLine() {
    std::string line;
#ifdef _WIN32
    if (!std::getline(std::cin, line) || StopSignals::requested()) {
        return std::nullopt;
    }
#else
    // Waiting in poll(), which a signal always interrupts, so that an interrupt at
    // the question answers it.
    for (;;) {
        if (StopSignals::requested()) {
            return std::nullopt;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        // The timeout bounds the wait to 200 ms when a signal falls between the check above and
        // poll(), or is handled on another thread.
        const int ready = ::poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        // One byte at a time from the descriptor, past any stream buffer: poll() would not see
        // bytes already buffered, and what follows the line stays unread.
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // At the end of the input, a last line without a line end still counts as an answer.
        if (got <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
#endif
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // A bare Enter gives an empty string, which differs from no answer at all.
    return line;
}

bool standardInputIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return ::isatty(STDIN_FILENO) == 1;
#endif
}

bool standardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace command_line
