// Start-up of a build without Qt (the core-only build, as for Windows): the command
// line alone.

#include "command_line/command_line.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"

int main(int argc, char* argv[]) {
    // Before any library opens a file or starts a thread.
    platform::ensureStandardStreams();
    platform::ignoreBrokenPipes();
    platform::blockStopSignals();
    return command_line::runCommandLine(argc, argv);
}
