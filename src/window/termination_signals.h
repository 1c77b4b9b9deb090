#pragma once

#include <QObject>

#include "platform/stop_signals.h"

class QSocketNotifier;

// SIGTERM, SIGINT, SIGHUP and SIGQUIT, turned into requested() on the event loop (through a pipe
// that the thread taking them writes one byte to) and into a flag for work that keeps the event
// loop waiting, such as a run, which asks pending() between records. One instance at a time; its
// lifetime is the time the program answers the signals itself. The system's part:
// platform/stop_signals.h (on Windows, where the window is closed by the system instead, it notes
// nothing).
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Starts taking the signals (see platform::StopSignals for the lifetime). Throws
    // std::system_error when the pipe cannot be made or another instance exists.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Stops taking them, and clears the flag.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True once a termination signal arrived since this instance was installed.
    static bool pending();

signals:
    // On the event loop, once for each burst of signals.
    void requested();

private:
    void drainPipe();

    // Only notes and wakes: the window ends through its event loop.
    platform::StopSignals stopSignals_;
    QSocketNotifier* notifier_ = nullptr;
};
