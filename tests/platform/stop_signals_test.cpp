// SIGINT and SIGTERM sent to the process itself, on every system: the request is
// noted while an instance exists, and there is one instance at a time.

#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using platform::StopSignals;

// To the whole process, as a kill does: on POSIX raise() would aim it at this thread,
// which never takes it.
void sendToProcess(int signal) {
#ifdef _WIN32
    ASSERT_EQ(std::raise(signal), 0);
#else
    ASSERT_EQ(::kill(::getpid(), signal), 0);
#endif
}

// Another thread may take it: a bound against waiting for ever, not a measure.
bool requestedSoon() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!StopSignals::requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return StopSignals::requested();
}

TEST(StopSignals, ASignalIsNotedUntilTheInstanceGoes) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        {
            StopSignals signals;
            EXPECT_FALSE(StopSignals::requested());
            // As after the end at once: noted only. (One signal: a second one could
            // still wait when the instance goes.)
            StopSignals::noteOnly();
            sendToProcess(signal);
            EXPECT_TRUE(requestedSoon());
            EXPECT_THROW(StopSignals(), std::system_error);
        }
        EXPECT_FALSE(StopSignals::requested());
        // Without an instance there is nothing to end the process.
        StopSignals::endAtOnce("not shown\n", 9);
        EXPECT_FALSE(StopSignals::requested());
    }
}

}  // namespace
