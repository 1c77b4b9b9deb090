#pragma once

#include <filesystem>
#include <string>

namespace command_line {

// Exit codes.
inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kUsageError = 2;
// Stopped part-way (a signal, a held row, a lost server): the same command completes it.
inline constexpr int kStopped = 3;

// The program run with arguments: a check or a renumbering of the two databases
// named, on the terminal, without a display. Returns the exit code.
int runCommandLine(int argc, char** argv);

// An error's message as the window's error box shows it (a full stop appended when
// the last character sorts above "."), with line ends for a terminal.
std::string errorText(const std::string& message);

// The folder of the running executable, where the delivered credentials setting is.
std::filesystem::path executableFolder();

}  // namespace command_line
