// SIGINT and SIGTERM raised in the process itself, where POSIX adds to what every
// system does: the wake-up, the signal mask, and the handlers put back when the
// instance goes.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"

namespace {

using platform::StopSignals;

extern "C" void otherHandler(int /*signal*/) {}

void (*handlerOf(int signal))(int) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

bool blockedHere(int signal) {
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
}

TEST(StopSignalsPosix, ASignalWakesUpOnceUntilDrained) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        {
            StopSignals signals(StopSignals::Delivery::AnyThread);
            ASSERT_GE(signals.wakeUp(), 0);
            EXPECT_FALSE(StopSignals::requested());
            EXPECT_FALSE(signals.drainWakeUp());
            ASSERT_EQ(::raise(signal), 0);
            EXPECT_TRUE(StopSignals::requested());
            EXPECT_TRUE(signals.drainWakeUp());
            // Drained: nothing until the next signal; the request stays.
            EXPECT_FALSE(signals.drainWakeUp());
            EXPECT_TRUE(StopSignals::requested());
        }
        EXPECT_FALSE(StopSignals::requested());
        EXPECT_EQ(handlerOf(signal), SIG_DFL);
    }
}

TEST(StopSignalsPosix, ReclaimPutsOursInFrontAndTheDisplacedBackAfterwards) {
    for (const auto delivery :
         {StopSignals::Delivery::AnyThread, StopSignals::Delivery::ConstructingThread}) {
        const bool blocking = delivery == StopSignals::Delivery::ConstructingThread;
        SCOPED_TRACE(blocking ? "constructing thread" : "any thread");
        {
            StopSignals signals(delivery);
            EXPECT_EQ(blockedHere(SIGTERM), blocking);
            void (*ours)(int) = handlerOf(SIGTERM);
            // What the client library does at its first attach.
            ::signal(SIGTERM, otherHandler);
            StopSignals::reclaim();
            EXPECT_EQ(handlerOf(SIGTERM), ours);
            EXPECT_FALSE(blockedHere(SIGTERM));
            ASSERT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(StopSignals::requested());
        }
        EXPECT_EQ(handlerOf(SIGTERM), otherHandler);
        EXPECT_FALSE(blockedHere(SIGTERM));
        ::signal(SIGTERM, SIG_DFL);
    }
}

}  // namespace
