#pragma once

namespace platform {

// First thing in main: standard input, output and error that the parent left closed
// are opened on the null device, so that the next file any library opens does not
// get their number and receive what is written to them. Nothing on Windows, whose
// runtime gives no such number to a file.
void ensureStandardStreams();

}  // namespace platform
