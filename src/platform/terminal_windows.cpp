#include <io.h>

#include <cstdio>
#include <iostream>

#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace platform {

std::optional<std::string> readInputLine() {
    std::string line;
    if (!std::getline(std::cin, line) || StopSignals::requested()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool standardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

}  // namespace platform
