// SIGINT and SIGTERM raised in the process itself, on every system: the request is
// noted while an instance is installed, and there is one instance at a time.

#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <system_error>

namespace {

using platform::StopSignals;

TEST(StopSignals, ASignalIsNotedUntilTheInstanceGoes) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        {
            StopSignals signals(StopSignals::Delivery::AnyThread);
            EXPECT_FALSE(StopSignals::requested());
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(StopSignals::requested());
            // Put back in front, the handler still notes the next one.
            StopSignals::reclaim();
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(StopSignals::requested());
            EXPECT_THROW(StopSignals{StopSignals::Delivery::AnyThread}, std::system_error);
        }
        EXPECT_FALSE(StopSignals::requested());
        // Nothing to reclaim without an instance.
        StopSignals::reclaim();
        EXPECT_FALSE(StopSignals::requested());
    }
}

}  // namespace
