#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/stop_signals.h"
#include "platform/terminal.h"

namespace platform {

std::optional<std::string> readInputLine() {
    std::string line;
    // Waiting in poll(), which a signal always interrupts, so that an interrupt at
    // the question answers it.
    for (;;) {
        if (StopSignals::requested()) {
            return std::nullopt;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 200);
        if (ready < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (ready <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

std::optional<std::string> readSecretLine(const std::string& prompt) {
    termios before{};
    if (::tcgetattr(STDIN_FILENO, &before) != 0) {
        return readInputLine();  // not a terminal: nothing is shown anyway
    }
    termios hidden = before;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    // Only now: what is typed once the prompt shows must neither appear nor be
    // thrown away by the flush above.
    std::cerr << prompt << std::flush;
    std::optional<std::string> line = readInputLine();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &before);
    return line;
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
