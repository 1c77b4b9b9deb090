// Start-up and end of the program in the Windows build: with arguments, the command
// line; without, the Win32 window, and the start-up failure report when the window
// cannot be created.

#include "command_line/command_line.h"
#include "platform/standard_streams.h"
#include "platform/stop_signals.h"
#include "window_win32/run_window.h"

int main(int argc, char* argv[]) {
    // Before any library opens a file or starts a thread.
    platform::ensureStandardStreams();
    platform::ignoreBrokenPipes();
    platform::blockStopSignals();
    if (argc > 1) {
        return command_line::runCommandLine(argc, argv);
    }
    return win32_window::runWindow();
}
