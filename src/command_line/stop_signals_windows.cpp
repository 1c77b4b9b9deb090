// SIGINT and SIGTERM as the C runtime gives them on Windows: Ctrl+C and Ctrl+Break
// of the console arrive as SIGINT on a thread of their own; no signal masks there.

#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "command_line/stop_signals.h"

namespace command_line {

namespace {

std::atomic<bool> stopFlag{false};
std::atomic<bool> installed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void onStopSignal(int signal) {
    stopFlag.store(true);
    // The runtime puts the default back before calling the handler.
    std::signal(signal, onStopSignal);
}

}  // namespace

StopSignals::StopSignals() {
    stopFlag.store(false);
    installed.store(true);
    for (const int signal : kSignals) {
        std::signal(signal, onStopSignal);
    }
}

StopSignals::~StopSignals() {
    for (const int signal : kSignals) {
        std::signal(signal, SIG_DFL);
    }
    installed.store(false);
}

void StopSignals::reclaim() {
    for (const int signal : kSignals) {
        std::signal(signal, onStopSignal);
    }
}

bool StopSignals::requested() {
    return installed.load() && stopFlag.load();
}

std::optional<std::string> readInputLine() {
    std::string line;
    if (!std::getline(std::cin, line) || StopSignals::requested()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool standardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

}  // namespace command_line
