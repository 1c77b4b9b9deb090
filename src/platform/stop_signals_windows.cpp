// The C runtime's signals: Ctrl+C and Ctrl+Break of the console arrive as SIGINT on
// a thread of their own; there are no signal masks, and no wake-up to watch.

#include <atomic>
#include <csignal>
#include <system_error>

#include "platform/stop_signals.h"

namespace platform {

namespace {

std::atomic<bool> requestFlag{false};
std::atomic<bool> installed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kSignals[] = {SIGINT, SIGTERM};

extern "C" void onStopSignal(int signal) {
    requestFlag.store(true);
    // The runtime puts the default back before calling the handler.
    std::signal(signal, onStopSignal);
}

}  // namespace

void blockStopSignals() {}

StopSignals::StopSignals() {
    if (installed.load()) {
        throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy),
                                "stop signals are already handled");
    }
    requestFlag.store(false);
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
    requestFlag.store(false);
}

// The console's handler thread would have to end the process under the main one:
// the request is noted in every phase.
void StopSignals::endAtOnce(const std::string& /*message*/, int /*status*/) {}

void StopSignals::endWithin(std::chrono::milliseconds /*grace*/, const std::string& /*message*/,
                            int /*status*/) {}

void StopSignals::noteOnly() {}

bool StopSignals::requested() {
    return installed.load() && requestFlag.load();
}

int StopSignals::wakeUp() const {
    return -1;
}

bool StopSignals::drainWakeUp() {
    return false;
}

}  // namespace platform
