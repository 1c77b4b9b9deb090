#pragma once

// The command line's terminal.

#include <optional>
#include <string>

namespace platform {

// A line typed on standard input, without its line end; nothing at the end of the
// input or when a stop signal (stop_signals.h) arrives while waiting.
std::optional<std::string> readInputLine();

// The same for a secret: on a terminal, what is typed is not shown (echo off until
// the line ends, then put back as it was).
std::optional<std::string> readSecretLine();

bool standardInputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace platform
