#include "renumbering/run_steps.h"

namespace renumbering {

namespace {

// Patients before the last one that shows the interrupted run's work are complete,
// appointments included: the run goes in order and stops at the first failure.
std::size_t firstIncomplete(const RunPlan& plan) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < plan.journal.patients.size(); ++i) {
        const JournalPatient& patient = plan.journal.patients[i];
        const auto found = plan.current.find(patient.id);
        const bool changed = patient.originalNull || patient.original != patient.newCode;
        if (found != plan.current.end() && changed &&
            holdsCode(found->second, false, patient.newCode)) {
            first = i;
        }
    }
    return first;
}

}  // namespace

std::vector<RunStep> planSteps(RunPlan& plan) {
    const RunJournal& journal = plan.journal;
    const std::size_t first = plan.resumed ? firstIncomplete(plan) : 0;
    std::vector<RunStep> steps(journal.patients.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JournalPatient& patient = journal.patients[i];
        RunStep& step = steps[i];
        if (journal.updateAppointments && plan.ownership) {
            for (const std::string& table : journal.tableOrder) {
                step.keysPerTable.push_back(plan.ownership->claim(table, patient.original));
            }
        }
        const bool done = plan.done(patient);
        step.writePatient = !done;
        step.carryAppointments = journal.updateAppointments && (!done || i >= first);
    }
    return steps;
}

}  // namespace renumbering
