#pragma once

// SIGINT and SIGTERM, the operating system's requests to stop, for the command line
// and the window alike: noted in a flag that work asks between its steps (a run
// between records), and signalled through a wake-up that an event loop can watch.
// On Windows the C runtime gives Ctrl+C and Ctrl+Break of a console as SIGINT;
// there is no wake-up, and a program with a window gets no signals at all (Windows
// ends it through its window instead). Main thread only, but for requested().

namespace platform {

// One instance at a time; its lifetime is the time the program answers the signals
// itself. The handlers found at installation, or those that reclaim() last
// displaced, are put back when it goes.
class StopSignals {
public:
    // Which threads may take the signals.
    enum class Delivery {
        // Any: the handler only notes the request and wakes the event loop.
        AnyThread,
        // The constructing thread only: blocked there from construction, and so in
        // every thread started after it (the client library's), and let in to that
        // thread by reclaim(). Its waits are interrupted by them.
        ConstructingThread
    };

    // Throws std::system_error when an instance exists or the wake-up cannot be made.
    explicit StopSignals(Delivery delivery);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The client library installs handlers of its own at its first attach, even a
    // failed one; they shut down every attachment under the program, which then goes
    // on. This puts ours back in front; nothing when no instance is installed.
    static void reclaim();

    // True once a signal arrived since the instance was installed.
    static bool requested();

    // Becomes readable when a signal arrives; -1 where the system gives none.
    int wakeUp() const;

    // Empties the wake-up; true when a signal had arrived since the last time.
    bool drainWakeUp();
};

}  // namespace platform
