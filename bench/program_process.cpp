/*
 * Starts a program as a child process, waits for it to end and returns its exit code, wall time
 * and peak memory. The child's streams are redirected by file actions that take effect in the
 * child, so this process keeps its own. The call blocks until the child ends, with no time limit.
 */
#include "program_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "support/child_process.h"
#include "support/firebird_tools.h"

namespace bench {

ProgramProcess runProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::filesystem::path& outputFile) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = testing_support::environmentWith(environment);
    // These vectors hold bare pointers, so argv and envp must stay alive until the spawn.
    std::vector<char*> argPointers = testing_support::execPointers(argv);
    std::vector<char*> envPointers = testing_support::execPointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Runs after output 1 is opened, so errors share that file and its offset, and neither stream
    // overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr,
                                   argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. The actions are destroyed
    // before this test, so they are released on both paths.
    if (failed != 0) {
        throw std::system_error(failed, std::generic_category(), "posix_spawn " + argv.front());
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would mix in earlier ones. A
    // wait interrupted by a signal is simply repeated.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "wait4");
        }
    }
    ProgramProcess result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KB on Linux
    return result;
}

}  // namespace bench
