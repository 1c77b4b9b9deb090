/*
 * Splits a run's time into phases by taking steady-clock readings inside the callbacks that the
 * run makes. confirm() has to come first, because it sets the starting marks and the write-counter
 * baselines. After that patientPosted() and showProgress() each close the interval that began at
 * last_ and start the next one, and showEnd() measures what remains after the last mark.
 */
#include "timed_interaction.h"

namespace bench {

namespace {

double seconds(TimedInteraction::Clock::time_point from, TimedInteraction::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

TimedInteraction::TimedInteraction(std::size_t recordLimit, std::size_t recordsShown,
                                   WriteCounter patientsWrites, WriteCounter configWrites)
    : recordLimit_(recordLimit),
      recordsShown_(recordsShown),
      patientsWrites_(std::move(patientsWrites)),
      configWrites_(std::move(configWrites)) {}

void TimedInteraction::pauseEvery(std::size_t records, std::function<void()> pause) {
    pauseEvery_ = records;
    pause_ = std::move(pause);
}

bool TimedInteraction::confirm(const std::string& /*question*/) {
    // The snapshot and the journal follow at once.
    started_ = Clock::now();
    last_ = started_;
    recordStart_ = started_;
    lastWrites_ = {patientsWrites_(), configWrites_()};
    return true;
}

void TimedInteraction::patientPosted() {
    const Clock::time_point now = Clock::now();
    if (posts_++ == 0) {
        firstRecord_ = seconds(started_, now);
    } else {
        patientSeconds_ += seconds(last_, now);
    }
    last_ = now;
}

void TimedInteraction::shown() {
    // The negative initial value means that nothing has been shown yet, so later calls leave the
    // first reading alone.
    if (firstOutput_ < 0) {
        firstOutput_ = seconds(started_, Clock::now());
    }
}

void TimedInteraction::showPreparation(const std::string& text) {
    shown();
    std::cerr << "# " << text << "\n";
}

void TimedInteraction::showEnd(const std::string& /*text*/) {
    end_ = seconds(last_, Clock::now());
}

void TimedInteraction::showProgress(const std::string& /*text*/) {
    shown();
    const Clock::time_point now = Clock::now();
    appointmentSeconds_ += seconds(last_, now);
    last_ = now;
    // Each database writes only at its commits, all of which belong to this record.
    const RecordWrites writes{patientsWrites_(), configWrites_()};
    // The counters are running totals, so a record's share is a difference: 130 now against 100
    // before gives 30.
    recordWrites_.push_back({writes.patientsDb - lastWrites_.patientsDb,
                             writes.configDb - lastWrites_.configDb, seconds(recordStart_, now)});
    lastWrites_ = writes;
    recordStart_ = now;
    meter_.update(records(), recordsShown_);
    // records() already includes the record just pushed: with pauseEvery_ at 50 the pause falls
    // after records 50 and 100, but not where the record limit ends the run.
    if (pause_ && pauseEvery_ != 0 && records() % pauseEvery_ == 0 && !stopRequested()) {
        pause_();
        const Clock::time_point resumed = Clock::now();
        pausedSeconds_ += seconds(now, resumed);
        last_ = resumed;
        recordStart_ = resumed;
    }
}

}  // namespace bench
