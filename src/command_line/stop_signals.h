#pragma once

#include <optional>
#include <string>

namespace command_line {

// SIGINT and SIGTERM turned into a flag that a run reads after each record, so that
// it stops between records. From construction the signals are blocked in the
// constructing thread, and so in every thread started after it (the client
// library's); reclaim() takes them in that thread alone. One instance at a time;
// the handlers and the mask found at installation are put back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The client library puts handlers of its own in at its first attach (they shut
    // down the attachments under the program): this puts ours back in front and
    // lets the signals reach this thread.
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
