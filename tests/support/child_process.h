#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// How a child process ended, and what it wrote.
struct ChildResult {
    bool exited = false;    // by exit(); otherwise by a signal
    int exitCode = -1;      // when exited
    int signal = 0;         // when not exited
    bool timedOut = false;  // ran past its time and was killed (signal is SIGKILL)
    std::string out;
    std::string err;

    bool exitedWith(int code) const { return exited && exitCode == code; }
    bool killedBy(int sig) const { return !exited && signal == sig && !timedOut; }
    // "exit code 2" / "signal 9 (Killed)" [", timed out"], and what it wrote: for
    // failure messages.
    std::string describe() const;
};

// Runs the program (a path, or a name looked up in PATH) with the arguments, in this
// process's environment plus the "NAME=value" entries of environment, and waits for
// it to end. Its standard input is /dev/null, its output and errors are captured. A
// child still running after the timeout is killed with its process group. The child
// gets no file descriptors but 0-2, and dies with the thread that started it. Throws
// std::system_error when the program cannot be started.
ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The form exec and posix_spawn take strings in: pointers into them, then nullptr.
// The strings must outlive the result.
std::vector<char*> execPointers(std::vector<std::string>& strings);

// The forked child's side of starting a program, between fork and execve: only
// async-signal-safe calls. The child gets a process group of its own (a timeout ends
// whatever it started too), dies with the thread that forked it, takes none of the
// test's blocked signals, reads /dev/null and writes to out and err; every other
// descriptor but keepFd (-1: none) is closed. Returns only when that fails, errno
// telling why; the caller then ends the child with _exit.
void execForkedChild(pid_t parent, const char* file, char* const* argv, char* const* envp, int out,
                     int err, int keepFd);

}  // namespace testing_support
