#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "renumbering/run_plan.h"

namespace renumbering {

// What the run does for one patient of the journal, in run order.
struct RunStep {
    // The patient's record gets its new code (it does not hold it yet).
    bool writePatient = false;
    // The patient's appointment rows are carried to its new code.
    bool carryAppointments = false;
    // The record keys of the rows the patient claims, per table of the journal's
    // table order, end to end: views into the plan's ownership.
    std::vector<std::string_view> keysPerTable;
};

// One step per patient of the plan's journal. The rows are handed out in run order,
// also to patients already done by an interrupted run, so that each row goes to the
// same patient as in the run that began; the plan's ownership is used up.
std::vector<RunStep> planSteps(RunPlan& plan);

}  // namespace renumbering
