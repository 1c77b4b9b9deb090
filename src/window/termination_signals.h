#pragma once

#include <QObject>

#include "platform/stop_signals.h"

class QSocketNotifier;

// SIGTERM and SIGINT, turned into requested() on the event loop (through a pipe that
// the handler writes one byte to) and into a flag for work that keeps the event loop
// waiting, such as a run, which asks pending() between records. One instance at a
// time; its lifetime is the time the program answers the signals itself. The
// system's part: platform/stop_signals.h (on Windows, where the window is closed by
// the system instead, it notes nothing).
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers. Throws std::runtime_error when the pipe cannot be made or
    // another instance exists.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts back the handlers found at installation, or those that reclaim() last
    // displaced, and clears the flag.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True once a termination signal arrived since this instance was installed.
    static bool pending();

    // The client library installs handlers of its own at its first attach, even a
    // failed one; they shut down every attachment under the program, which then goes
    // on. This puts ours back in front; nothing when no instance is installed.
    static void reclaim();

    // Reclaims when the scope ends, also by an error: around work that may attach.
    class ReclaimAtScopeEnd {
    public:
        ReclaimAtScopeEnd() = default;
        ~ReclaimAtScopeEnd() { reclaim(); }
        ReclaimAtScopeEnd(const ReclaimAtScopeEnd&) = delete;
        ReclaimAtScopeEnd& operator=(const ReclaimAtScopeEnd&) = delete;
    };

signals:
    // On the event loop, once for each burst of signals.
    void requested();

private:
    void drainPipe();

    // Any thread may take the signals: the handler only notes and wakes.
    platform::StopSignals stopSignals_;
    QSocketNotifier* notifier_ = nullptr;
};
