// SIGINT and SIGTERM sent to the process itself, where POSIX adds to what every
// system does: the wake-up, the signal mask, the handlers put back when the instance
// goes, handlers put in front that never run, and the end at once.

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/stop_signals.h"

namespace {

using platform::StopSignals;

std::atomic<int> otherHandlerCalls{0};
extern "C" void otherHandler(int /*signal*/) {
    otherHandlerCalls.fetch_add(1);
}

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

// A bound against waiting for ever, not a measure.
bool soon(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(StopSignalsPosix, ASignalWakesUpOnceUntilDrained) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        {
            StopSignals signals;
            ASSERT_GE(signals.wakeUp(), 0);
            EXPECT_TRUE(blockedHere(signal));
            EXPECT_FALSE(StopSignals::requested());
            EXPECT_FALSE(signals.drainWakeUp());
            ASSERT_EQ(::kill(::getpid(), signal), 0);
            EXPECT_TRUE(soon([&] { return signals.drainWakeUp(); }));
            EXPECT_TRUE(StopSignals::requested());
            // Drained: nothing until the next signal; the request stays.
            EXPECT_FALSE(signals.drainWakeUp());
            EXPECT_TRUE(StopSignals::requested());
        }
        EXPECT_FALSE(StopSignals::requested());
        EXPECT_EQ(handlerOf(signal), SIG_DFL);
        EXPECT_FALSE(blockedHere(signal));
    }
}

// What the client library does at its first attach: its handler in front of ours.
// Blocked in every thread, the signal never reaches it; and it stays when ours goes.
TEST(StopSignalsPosix, AHandlerPutInFrontNeverRunsAndStays) {
    otherHandlerCalls.store(0);
    {
        StopSignals signals;
        ::signal(SIGTERM, otherHandler);
        // A thread started now, as the client library's are.
        std::thread([] { EXPECT_TRUE(blockedHere(SIGTERM)); }).join();
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(soon([] { return StopSignals::requested(); }));
        EXPECT_EQ(otherHandlerCalls.load(), 0);
    }
    EXPECT_EQ(handlerOf(SIGTERM), otherHandler);
    ::signal(SIGTERM, SIG_DFL);
}

struct EndCase {
    const char* name;
    bool endAtOnce;
    bool noteAfterwards;
    int status;           // the child's
    const char* written;  // on its standard error
};

// In a child process, which is ended: the message and the status at once while the
// phase lasts, and only a note after it.
TEST(StopSignalsPosix, WhileTheEndIsAtOnceASignalEndsTheProcessWithTheMessage) {
    const EndCase cases[] = {
        {"at once", true, false, 7, "fermato\n"},
        {"after noteOnly", true, true, 0, "noted\n"},
        {"never set", false, false, 0, "noted\n"},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            StopSignals signals;
            if (c.endAtOnce) {
                StopSignals::endAtOnce("fermato\n", 7);
            }
            if (c.noteAfterwards) {
                StopSignals::noteOnly();
            }
            ::kill(::getpid(), SIGTERM);
            // The main thread is busy elsewhere, as in a connection.
            const bool noted = soon([] { return StopSignals::requested(); });
            if (noted) {
                [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "noted\n", 6);
            }
            ::_exit(noted ? 0 : 1);
        }
        ::close(fds[1]);
        std::string written;
        char buffer[64];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            written.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(written, c.written);
    }
}

// In a child process whose main thread is stuck (as in a call on a dead connection):
// a signal while an end after a grace is asked for ends it after the grace, with the
// message and the status, the message changed meanwhile; noteOnly() takes it back; a
// main thread that gets to its own end first ends as it does.
TEST(StopSignalsPosix, AnEndWithinAGraceEndsAStuckProcessAfterTheGraceOnly) {
    struct Case {
        const char* name;
        bool noteAfterwards;
        bool changeMessage;
        int ownEndAfterMs;  // 0: stuck for ever
        int status;
        const char* written;
    };
    const Case cases[] = {
        {"stuck", false, false, 0, 3, "fermato\n"},
        {"message changed after the signal", false, true, 0, 5, ""},
        {"own end first", false, false, 50, 0, "own end\n"},
        {"noteOnly after the signal", true, false, 2000, 0, "own end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            StopSignals signals;
            StopSignals::endWithin(std::chrono::milliseconds(300), "fermato\n", 3);
            ::kill(::getpid(), SIGTERM);
            if (!soon([] { return StopSignals::requested(); })) {
                ::_exit(1);
            }
            if (c.changeMessage) {
                StopSignals::endWithin(std::chrono::milliseconds(300), "", 5);
            }
            if (c.noteAfterwards) {
                StopSignals::noteOnly();
            }
            if (c.ownEndAfterMs == 0) {
                for (;;) {
                    ::pause();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(c.ownEndAfterMs));
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "own end\n", 8);
            ::_exit(0);
        }
        ::close(fds[1]);
        std::string written;
        char buffer[64];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            written.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(written, c.written);
        if (c.ownEndAfterMs == 0) {
            // Not before the grace; the upper bound only guards against a hang.
            EXPECT_GE(took, std::chrono::milliseconds(300));
            EXPECT_LT(took, std::chrono::seconds(10));
        }
    }
}

}  // namespace
