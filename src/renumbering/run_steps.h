#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "renumbering/run_journal.h"

namespace renumbering {

struct RunPlan;

// What the run does for one patient of the journal, in run order. The run is a loop
// over its plan's steps, and the check counts the same steps, so that what the check
// says is what the run does.
struct RunStep {
    // Its position in the journal's run order.
    std::size_t index = 0;
    const JournalPatient* patient = nullptr;
    // The patient's record gets its new code (it does not hold it yet).
    bool writePatient = false;
    // The patient's appointment rows are carried to its new code.
    bool carryAppointments = false;
    // The record keys of the rows the patient claims, per table of the journal's
    // table order, end to end: views into the plan's ownership. Empty when the
    // appointments are not carried at all.
    std::vector<std::string_view> keysPerTable;
};

// One step per patient of the plan's journal. The rows are handed out in run order,
// also to patients already done by an interrupted run, so that each row goes to the
// same patient as in the run that began. Where an interrupted run is completed, the
// patients before its first incomplete one are done, appointments included; the
// others get what they still lack.
std::vector<RunStep> planSteps(RunPlan& plan);

// Where an interrupted run is completed, the first patient (index in run order) whose
// appointments may still lack their new code: the patients before the last one that
// shows the interrupted run's work are complete, appointments included, as the run
// goes in order and stops at the first failure. 0 for a fresh run.
std::size_t firstIncomplete(const RunPlan& plan);

}  // namespace renumbering
