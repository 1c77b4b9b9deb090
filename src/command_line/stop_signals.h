#pragma once

#include <optional>
#include <string>

namespace command_line {

// SIGINT and SIGTERM turned into a flag that a run reads after each record, so that
// it stops between records. One instance at a time; the handlers found at
// installation are put back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The client library puts handlers of its own in at its first attach (they shut
    // down the attachments under the program): this puts ours back in front.
    void reclaim();

    // True once a signal arrived while an instance was installed.
    static bool requested();
};

// A line typed on standard input, without its line end; nothing at the end of the
// input or when a stop signal arrives while waiting.
std::optional<std::string> readInputLine();

bool standardInputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace command_line
