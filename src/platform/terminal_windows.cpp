/*
 * Reads operator input and tells whether the standard streams are terminals. The secret read turns
 * the console's echo off, shows its prompt, takes the line through the same reader as plain input
 * and then puts the saved mode back.
 */
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>

#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace platform {

std::optional<std::string> readInputLine() {
    std::string line;
    // A stop requested while getline waits is noticed only once it returns, and the line just read
    // is then dropped.
    if (!std::getline(std::cin, line) || StopSignals::requested()) {
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> readSecretLine(const std::string& prompt) {
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD before = 0;
    if (input == INVALID_HANDLE_VALUE || ::GetConsoleMode(input, &before) == 0) {
        return readInputLine();  // not a console: nothing is shown anyway
    }
    ::SetConsoleMode(input, before & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    // Only now, so that nothing typed after it is shown.
    std::cerr << prompt << std::flush;
    std::optional<std::string> line = readInputLine();
    ::SetConsoleMode(input, before);
    // With echo off the operator's Enter is not shown either, so the line is ended here.
    std::cerr << "\n";
    return line;
}

bool standardInputIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}

bool standardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

}  // namespace platform
