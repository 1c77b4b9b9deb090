#pragma once

namespace platform {

// First thing in main: standard input, output and error that the parent left closed
// are opened on the null device, so that the next file any library opens does not
// get their number and receive what is written to them. Nothing on Windows, whose
// runtime gives no such number to a file.
void ensureStandardStreams();

// First thing in main too: a write to a pipe or socket whose reader is gone fails
// with an error instead of ending the process with SIGPIPE, so that a run whose
// output goes into "| head" goes on to its end with nobody reading. Nothing on
// Windows, which has no such signal.
void ignoreBrokenPipes();

}  // namespace platform
