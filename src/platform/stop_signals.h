#pragma once

#include <chrono>
#include <string>

// SIGINT, SIGTERM, SIGHUP and SIGQUIT (on POSIX), the operating system's requests to stop, for the
// command line and the window alike. On POSIX they are blocked in every thread from the start of
// main and taken by one thread of the instance's with sigwait(): no handler runs in
// a thread that is inside the client library or a system call, and the handlers the
// client library puts in at its first attach never run. That thread either notes the
// request, in a flag that work asks between its steps (a run between records) and in
// a wake-up that an event loop can watch, or, while nothing has been changed yet,
// ends the process at once with a message, whatever the main thread is waiting for
// (a connection, a file, an answer).
// On Windows the C runtime gives Ctrl+C and Ctrl+Break of a console as SIGINT on a
// thread of its own; the request is only noted, there is no wake-up, and a program
// with a window gets no signals at all (Windows ends it through its window instead).

namespace platform {

// First thing in main, before any other thread exists (the toolkit's, the client
// library's): blocks the signals in this thread and so in every thread started
// after it. A signal that comes before an instance exists waits for it. Nothing on
// Windows.
void blockStopSignals();

// One instance at a time, made and destroyed on the main thread after
// blockStopSignals(); its lifetime is the time the program answers the signals
// itself. Made, it starts the thread that takes them (and those that waited) and
// notes them; destroyed, it stops that thread and puts back the handlers (unless
// someone else put theirs in front since) and the signal mask found at its making:
// after blockStopSignals(), signals that come later wait, and are lost when the
// process ends.
class StopSignals {
public:
    // Throws std::system_error when an instance exists or the wake-up or the thread
    // cannot be made.
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // From now on, a signal writes the message to standard error and ends the process
    // with the status, at once: for the time before anything is changed, when the
    // main thread may be waiting in a system call. Nothing without an instance, or on
    // Windows.
    static void endAtOnce(const std::string& message, int status);
    // From now on, a signal is noted, and if the process has not ended `grace` after
    // the first one, the message (none when empty) goes to standard error and the
    // process ends with the status: for work that asks for the request between its
    // steps but may wait without end inside one (a call on a dead connection), and
    // whose every point is one the next run completes. Called again, the message
    // and status change and a deadline already running stays. Nothing without an
    // instance, or on Windows.
    static void endWithin(std::chrono::milliseconds grace, const std::string& message, int status);
    // From now on, as after making, a signal is only noted: once this returns, none
    // ends the process any more.
    static void noteOnly();

    // True once a signal was noted since the instance was made.
    static bool requested();

    // Becomes readable when a signal is noted; -1 where the system gives none.
    int wakeUp() const;

    // Empties the wake-up; true when a signal had been noted since the last time.
    bool drainWakeUp();
};

}  // namespace platform
