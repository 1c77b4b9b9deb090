#pragma once

// The command line's terminal.

#include <optional>
#include <string>

namespace platform {

// A line typed on standard input, without its line end; nothing at the end of the
// input or when a stop signal (stop_signals.h) arrives while waiting.
std::optional<std::string> readInputLine();

// The same for a secret: on a terminal, the prompt is written to standard error once
// the echo is off, and what is typed is not shown until the line ends; the echo is
// then put back as it was. Not on a terminal, no prompt.
std::optional<std::string> readSecretLine(const std::string& prompt);

bool standardInputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace platform
