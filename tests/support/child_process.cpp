/*
 * Starts a program with fork and execve, captures its output through pipes and turns its wait
 * status into a ChildResult. The path lookup and the argument arrays allocate memory, so they are
 * finished before the fork. The parent then closes its write ends, learns from the execFailure
 * pipe whether execve worked, and drains both outputs and reaps the child under one deadline. On a
 * timeout it kills the child's process group and reaps the child without a time limit.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "support/firebird_tools.h"

namespace testing_support {

namespace {

std::system_error systemError(const std::string& what) {
    return {errno, std::generic_category(), what};
}

// A pipe whose ends close with the object unless released.
class Pipe {
public:
    Pipe() {
        if (pipe2(fds_.data(), O_CLOEXEC) != 0) {
            throw systemError("pipe2");
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    // The -1 makes a second call harmless: runChild closes the write ends early and the destructor
    // goes over them again.
    void closeEnd(std::size_t end) {
        if (fds_[end] >= 0) {
            close(fds_[end]);
            fds_[end] = -1;
        }
    }
    std::array<int, 2> fds_{-1, -1};
};

// The file that execve is to run: after fork only execve is safe, and it does not
// search PATH.
std::string executablePath(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        return program;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        // An empty entry means the current directory: with PATH "/a::/b" the second round has an
        // empty folder and tries "./" plus the program.
        const std::filesystem::path candidate =
            std::filesystem::path(folder.empty() ? "." : std::string(folder)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    errno = ENOENT;
    throw systemError("cannot find " + program + " in PATH");
}

// Reads both pipes until both are closed or the deadline passes; false on timeout.
bool readAll(int outFd, int errFd, std::string& out, std::string& err,
             std::chrono::steady_clock::time_point deadline) {
    std::array<pollfd, 2> fds{{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    std::array<char, 65536> buffer{};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A remainder below one millisecond is cut to 0 and counts as a timeout. The test also
        // keeps a negative number from poll, which would take it as a wait without end.
        if (left.count() <= 0) {
            return false;
        }
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            throw systemError("poll");
        }
        // After EINTR ready is -1 and the loop is skipped, since revents was not filled in.
        for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            // Any event leads to a read, so a hang-up without data gives 0 here and counts the
            // pipe as closed.
            const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;  // poll ignores it from now on
                --open;
            }
        }
    }
    return true;
}

int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw systemError("waitpid");
        }
    }
    return status;
}

// Waits for the child until the deadline; false when it is still running then.
bool reapBefore(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
    for (;;) {
        // With WNOHANG the result is 0 while the child runs. Asking before looking at the clock
        // means a child that has already ended is collected even when the deadline has passed.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return true;
        }
        if (done < 0 && errno != EINTR) {
            throw systemError("waitpid");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

void execForkedChild(pid_t parent, const char* file, char* const* argv, char* const* envp, int out,
                     int err, int keepFd) {
    // The group's id is the child's pid, which is what lets runChild signal the whole group with
    // kill(-pid).
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A test program that blocks the stop signals does not hand that on.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // If the parent ended before prctl took effect, no death signal would come; a changed parent
    // pid reveals that case.
    if (getppid() != parent) {
        return;
    }
    const int in = open("/dev/null", O_RDONLY);
    // dup2 copies do not inherit close-on-exec, so 0, 1 and 2 stay open across execve although the
    // pipes were made with O_CLOEXEC.
    if (in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        return;
    }
    if (keepFd < 0) {
        close_range(3, ~0U, 0);
    } else {
        // With keepFd 7 this closes 3 to 6 and the call below closes 8 and up. With keepFd 3 the
        // first range would run from 3 to 2, which close_range rejects, so it is skipped.
        if (keepFd > 3) {
            close_range(3, static_cast<unsigned>(keepFd) - 1, 0);
        }
        close_range(static_cast<unsigned>(keepFd) + 1, ~0U, 0);
    }
    execve(file, argv, envp);
}

std::string ChildResult::describe() const {
    std::string text = exited ? "exit code " + std::to_string(exitCode)
                              : "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    if (timedOut) {
        text += ", timed out";
    }
    return text + "\n--- stdout:\n" + out + "\n--- stderr:\n" + err;
}

ChildResult runChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment,
                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string file = executablePath(program);
    // The program sees the name as the caller gave it in argv[0], not the path found for it.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> argv = execPointers(args);
    std::vector<char*> envp = execPointers(env);

    Pipe out;
    Pipe err;
    Pipe execFailure;  // carries errno when execve fails; closed by a successful one
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw systemError("fork");
    }
    if (pid == 0) {
        execForkedChild(parent, file.c_str(), argv.data(), envp.data(), out.write(), err.write(),
                        execFailure.write());
        const int error = errno;
        (void)!::write(execFailure.write(), &error, sizeof error);
        // Unlike exit, _exit does not run the atexit handlers or flush the stdio buffers that the
        // child copied from the test process.
        _exit(127);
    }
    // While the parent holds a write end, its own reads can never see the end of that pipe.
    out.closeWrite();
    err.closeWrite();
    execFailure.closeWrite();

    int execError = 0;
    ssize_t got = 0;
    // A successful execve closes the child's write end, and read returns 0; a failed one delivers
    // the whole errno value, and the child is then reaped before the throw so that no zombie
    // remains.
    while ((got = ::read(execFailure.read(), &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof execError)) {
        reap(pid);
        throw std::system_error(execError, std::generic_category(), "cannot run " + file);
    }

    ChildResult result;
    int status = 0;
    // A child may close its output and go on running, so the wait has the deadline too.
    if (!readAll(out.read(), err.read(), result.out, result.err, deadline) ||
        !reapBefore(pid, deadline, status)) {
        result.timedOut = true;
        kill(-pid, SIGKILL);
        // The result of setpgid is not checked, so the child is also killed by its own pid. It has
        // not been reaped yet, so the pid cannot belong to another process.
        kill(pid, SIGKILL);
        // If the child had already exited while a descendant held the pipes open, this status
        // still gives its exit code, with timedOut set as well.
        status = reap(pid);
    }
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

// Two strings give three entries. Adding to the vector or growing one of its strings afterwards
// can leave the pointers dangling.
std::vector<char*> execPointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace testing_support
