#pragma once

// Ending the process where it stands.

namespace platform {

// Ends the process at once with the status: no destructor, no handler registered to
// run at exit, no library's own end runs, and no thread is waited for (one that
// waits in the client library for a server that never answers, say). Only for a
// program that has nothing left to write.
[[noreturn]] void endProcessNow(int status);

}  // namespace platform
