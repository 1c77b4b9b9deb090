#include "window/termination_signals.h"

#include <QSocketNotifier>

#include "platform/stop_signals.h"

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    const int wakeUp = stopSignals_.wakeUp();
    // A platform without a wake-up still answers pending() as it can.
    if (wakeUp >= 0) {
        notifier_ = new QSocketNotifier(wakeUp, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drainPipe);
    }
}

TerminationSignals::~TerminationSignals() {
    // The notifier goes before the descriptor it watches.
    delete notifier_;
}

bool TerminationSignals::pending() {
    return platform::StopSignals::requested();
}

void TerminationSignals::drainPipe() {
    if (stopSignals_.drainWakeUp()) {
        emit requested();
    }
}
