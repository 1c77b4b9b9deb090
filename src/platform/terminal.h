#pragma once

// The command line's terminal.

#include <optional>
#include <string>

namespace platform {

// A line typed on standard input, without its line end; nothing at the end of the
// input or when a stop signal (stop_signals.h) arrives while waiting.
std::optional<std::string> readInputLine();

bool standardInputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace platform
