/*
 * Turns a run plan into one step per patient, saying whether to write the code and whether to
 * carry the appointments. A fresh run gets the full work for each patient; a resumed one compares
 * the journal with the codes now in the database and leaves out what is done.
 */
#include "renumbering/run_steps.h"

#include "renumbering/run_plan.h"

namespace renumbering {

namespace {

// Nullness is compared apart from the text, so going from null to an empty code counts as a
// change.
bool changesCode(const JournalPatient& patient) {
    return patient.originalNull != patient.newNull || patient.original != patient.newCode;
}

// Whether the interrupted run gave the patient its new code already (or the patient
// is gone since); never for a fresh run.
bool alreadyWritten(const RunPlan& plan, const JournalPatient& patient) {
    if (!plan.resumed) {
        return false;
    }
    const auto found = plan.current.find(patient.id);
    return found == plan.current.end() || holdsNewCode(found->second, patient);
}

}  // namespace

std::size_t firstIncomplete(const RunPlan& plan) {
    if (!plan.resumed) {
        return 0;
    }
    std::size_t first = 0;
    // The last match wins. If patients 0, 1 and 2 show their new codes, the result is 2: patient 2
    // may have been interrupted before its appointments. Patients whose code does not change are
    // passed over, as holding the new code proves nothing for them.
    for (std::size_t i = 0; i < plan.journal.patients.size(); ++i) {
        const JournalPatient& patient = plan.journal.patients[i];
        const auto found = plan.current.find(patient.id);
        if (found != plan.current.end() && changesCode(patient) &&
            holdsNewCode(found->second, patient)) {
            first = i;
        }
    }
    return first;
}

std::vector<RunStep> planSteps(RunPlan& plan) {
    const RunJournal& journal = plan.journal;
    const std::size_t first = firstIncomplete(plan);
    const bool carrying = journal.updateAppointments && plan.ownership != nullptr;
    std::vector<RunStep> steps(journal.patients.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JournalPatient& patient = journal.patients[i];
        RunStep& step = steps[i];
        step.index = i;
        // This points into the plan's journal, so the steps are valid only while that patient list
        // stays unchanged.
        step.patient = &patient;
        if (carrying) {
            step.keysPerTable.reserve(journal.tableOrder.size());
            for (const std::string& table : journal.tableOrder) {
                step.keysPerTable.push_back(plan.ownership->claim(table, patient.original));
            }
        }
        const bool written = alreadyWritten(plan, patient);
        step.writePatient = !written;
        // With a first incomplete index of 2, patient 1, already written, gets nothing; patient 2,
        // also written, gets its appointments only; patient 3, not yet written, gets both.
        step.carryAppointments = carrying && (!written || i >= first);
    }
    return steps;
}

}  // namespace renumbering
