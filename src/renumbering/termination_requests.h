#pragma once

// The operating system's requests to end the program (SIGTERM and SIGINT), noted by
// a handler for the window and for a run, which asks between records. One
// implementation per platform (termination_requests_posix.cpp,
// termination_requests_windows.cpp), chosen by the build. Main thread only, except
// pending().

namespace renumbering::termination {

// Installs the handlers and returns a descriptor that becomes readable when a request
// arrives, or -1 when the platform gives none. Throws std::runtime_error when they
// are installed already or the wake-up cannot be made.
int install();

// Puts back the handlers found at installation, or those that reclaim() last
// displaced, and forgets any request. Nothing when not installed.
void uninstall();

// True once a request arrived since install().
bool pending();

// Puts our handlers back in front of any installed since (the client library
// installs its own at its first attach); nothing when not installed.
void reclaim();

// Empties the wake-up descriptor; true when a request had arrived since last time.
bool drainWakeUp();

}  // namespace renumbering::termination
