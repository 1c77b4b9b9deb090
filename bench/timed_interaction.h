#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "command_line/progress_meter.h"
#include "renumbering/vocabulary/run_interaction.h"

namespace bench {

// The window's side of a run: Yes, the check box ticked. The moments at which the
// run is confirmed, a patient's post (with its commit) is done and progress is shown
// split its time into the phases of each record; the page writes of both databases
// are noted per record. Progress goes to standard error at most once a second.
class TimedInteraction : public renumbering::RunInteraction {
public:
    using Clock = std::chrono::steady_clock;
    // The page writes of one database so far.
    using WriteCounter = std::function<std::int64_t()>;
    struct RecordWrites {
        std::int64_t patientsDb = 0;
        std::int64_t configDb = 0;
        // From the previous record's progress message to this one's (the first
        // record's from the confirmation, with the snapshot and the journal).
        double seconds = 0;
    };

    // recordLimit 0 lets the run go through every record; recordsShown is what the
    // progress counts up to.
    TimedInteraction(std::size_t recordLimit, std::size_t recordsShown, WriteCounter patientsWrites,
                     WriteCounter configWrites);

    // Calls `pause` after every `records` records; its time is left out of every
    // figure (pausedSeconds() says how much it was).
    void pauseEvery(std::size_t records, std::function<void()> pause);

    bool confirm(const std::string& question) override;
    bool updateAppointments() override { return true; }
    // Called from the patient register's after-post, once its commit is done.
    void patientPosted();
    void showProgress(const std::string& text) override;
    void showPreparation(const std::string& text) override;
    void showEnd(const std::string& text) override;
    bool stopRequested() override { return recordLimit_ != 0 && records() >= recordLimit_; }

    std::size_t records() const { return recordWrites_.size(); }
    // The page writes of each record done, in run order.
    const std::vector<RecordWrites>& recordWrites() const { return recordWrites_; }
    // Posting a patient (with its commit) and moving on, from the second record on.
    double patientSeconds() const { return patientSeconds_; }
    // The appointment statements and their commits, all records.
    double appointmentSeconds() const { return appointmentSeconds_; }
    // The snapshot and the journal plus the first record's post.
    double firstRecordSeconds() const { return firstRecord_; }
    double pausedSeconds() const { return pausedSeconds_; }
    // What the operator waits for in silence: from the confirmation to the first
    // thing shown, and from the last record's progress to the end message (negative
    // when the run did not reach its end).
    double firstOutputSeconds() const { return firstOutput_; }
    double endSeconds() const { return end_; }

private:
    std::size_t recordLimit_;
    std::size_t recordsShown_;
    command_line::ProgressMeter meter_{std::cerr, false};
    WriteCounter patientsWrites_, configWrites_;
    RecordWrites lastWrites_;
    Clock::time_point recordStart_;
    std::vector<RecordWrites> recordWrites_;
    std::size_t pauseEvery_ = 0;
    std::function<void()> pause_;
    double pausedSeconds_ = 0;
    std::size_t posts_ = 0;
    Clock::time_point started_, last_;
    double firstRecord_ = 0, patientSeconds_ = 0, appointmentSeconds_ = 0;
    double firstOutput_ = -1, end_ = -1;
    void shown();
};

}  // namespace bench
