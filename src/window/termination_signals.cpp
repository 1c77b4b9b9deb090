#include "window/termination_signals.h"

#include <QSocketNotifier>

#include "renumbering/termination_requests.h"

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    const int wakeUp = renumbering::termination::install();
    // A platform without a wake-up still answers pending() as it can.
    if (wakeUp >= 0) {
        notifier_ = new QSocketNotifier(wakeUp, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drainPipe);
    }
}

TerminationSignals::~TerminationSignals() {
    // The notifier goes before the descriptor it watches.
    delete notifier_;
    renumbering::termination::uninstall();
}

bool TerminationSignals::pending() {
    return renumbering::termination::pending();
}

void TerminationSignals::reclaim() {
    renumbering::termination::reclaim();
}

void TerminationSignals::drainPipe() {
    if (renumbering::termination::drainWakeUp()) {
        emit requested();
    }
}
