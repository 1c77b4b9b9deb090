#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// How one start of the program itself went: what an operator's process costs, with
// nothing of the benchmark's own in it.
struct ProgramProcess {
    int exitCode = -1;  // -1: ended by a signal
    double seconds = 0;
    // The kernel's high-water mark of the process's resident set (wait4's ru_maxrss).
    double peakRssMb = 0;
};

// Runs the program with the arguments and the "NAME=value" entries added to this
// process's environment, standard input from /dev/null and its output and errors
// into outputFile, and waits for it. Throws std::system_error when it cannot start.
ProgramProcess runProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment,
                          const std::filesystem::path& outputFile);

}  // namespace bench
