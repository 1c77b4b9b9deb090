#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "texts/operator_texts.h"

namespace renumbering {

// A line of the report's summary that the run's caller adds, such as where a backup
// was taken.
struct ReportNote {
    std::string label;
    std::string value;
};

// What a run needs of the operator's window: the confirmation, the check box, the
// progress label and the end message. Tests and the benchmark answer it directly.
class RunInteraction {
public:
    virtual ~RunInteraction() = default;
    // True only when the operator answered Yes.
    virtual bool confirm(const std::string& question) = 0;
    // "Aggiorna Appuntamenti", read afresh each time.
    virtual bool updateAppointments() = 0;
    // Shown at once, even though the run does not return to the event loop.
    virtual void showProgress(const std::string& text) = 0;
    // What the run is doing before its first record or after its last one (reading
    // an appointment table, writing the journal, counting), as it goes, so that a
    // large practice does not wait in silence. The window's label keeps the
    // progress text only.
    virtual void showPreparation(const std::string& /*text*/) {}
    virtual void showEnd(const std::string& text) = 0;
    // After each record, also one that an interrupted run had finished: done records
    // of total. For a meter with a rate; the window shows only the progress text.
    virtual void showCount(std::size_t /*done*/, std::size_t /*total*/) {}
    // Asked after each complete record: true ends the run there, before the next
    // record, without the end message (a termination signal, for example).
    virtual bool stopRequested() { return false; }
    // Once the answer is Yes and nothing refuses the run, just before its first change
    // (also of a run that completes an interrupted one): a backup may be taken here.
    // What it throws refuses the run with nothing changed; what it returns goes into
    // the run's report.
    virtual std::vector<ReportNote> beforeFirstChange() { return {}; }
    // Once, from the moment a stop leaves a run that the next run completes rather
    // than sets aside (the patients database says it is at work), or at once for a run
    // that completes an interrupted one.
    virtual void atWork() {}
    // Who reads the run's messages: what completes a stopped run is said in its words
    // (the window's buttons, or the same command again).
    virtual texts::Front front() const { return texts::Front::Window; }
};

// How long a stop request may wait for the run to reach a record before the program
// ends where it is: a call on a dead connection can wait for hours, and every point
// of a run is one the next run completes.
inline constexpr std::chrono::seconds kStopGrace{3};

}  // namespace renumbering
