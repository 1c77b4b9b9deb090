/*
 * Works out what a run does for each patient and keeps it packed. planSteps goes through the
 * journal in run order, claims each patient's rows table by table and pushes a byte of flags and
 * one claim per table. Reading unpacks again: a RunStep carries ClaimedKeys, which holds a pointer
 * to the RunSteps and a step number and looks the keys up when asked. The RunSteps must therefore
 * stay in place, unmoved, while a step taken from it is in use.
 */
#include "renumbering/planning/run_steps.h"

#include <stdexcept>

#include "renumbering/planning/run_plan.h"

namespace renumbering {

namespace {

constexpr std::uint8_t kWritePatient = 1;
constexpr std::uint8_t kCarryAppointments = 2;

// NULL and empty count as different codes here, even when both strings are empty.
bool changesCode(const JournalPatient& patient) {
    return patient.originalNull != patient.newNull || patient.original != patient.newCode;
}

// Whether the interrupted run gave the patient its new code already (or the patient
// is gone since); never for a fresh run.
bool alreadyWritten(const RunPlan& plan, const JournalPatient& patient) {
    if (!plan.resumed) {
        return false;
    }
    const std::optional<CurrentCode> found = plan.current.find(patient.id);
    // A patient whose new code equals the old one also counts as written, since the record holds
    // it from the start.
    return !found || holdsNewCode(*found, patient);
}

}  // namespace

std::string_view ClaimedKeys::operator[](std::size_t table) const {
    return steps_->claimedKeys(step_, table);
}

std::optional<std::size_t> ClaimedKeys::place(std::size_t table) const {
    return steps_->claimedPlace(step_, table);
}

std::size_t ClaimedKeys::size() const {
    // A default-made ClaimedKeys has no steps behind it; size 0 keeps loops from reaching the
    // other accessors, which follow the pointer unchecked.
    return steps_ == nullptr ? 0 : steps_->tables();
}

RunSteps::RunSteps(JournalPatients::View patients, std::vector<const CodeKeys*> tables)
    : patients_(patients), tables_(std::move(tables)) {}

void RunSteps::push_back(bool writePatient, bool carryAppointments,
                         std::span<const std::uint32_t> claims) {
    if (claims.size() != tables_.size() || what_.size() >= patients_.size()) {
        throw std::logic_error("a step that does not fit the plan");
    }
    // All claims are checked before anything is stored, so a refused step leaves the flags and the
    // claims matching.
    for (std::size_t t = 0; t < claims.size(); ++t) {
        if (claims[t] != kNoClaim && claims[t] >= tables_[t]->size()) {
            throw std::logic_error("a step that claims a code its table lacks");
        }
    }
    what_.push_back(static_cast<std::uint8_t>((writePatient ? kWritePatient : 0) |
                                              (carryAppointments ? kCarryAppointments : 0)));
    claims_.insert(claims_.end(), claims.begin(), claims.end());
}

void RunSteps::reserve(std::size_t steps) {
    what_.reserve(steps);
    claims_.reserve(steps * tables_.size());
}

std::string_view RunSteps::claimedKeys(std::size_t step, std::size_t table) const {
    const std::optional<std::size_t> code = claimedPlace(step, table);
    return code ? tables_[table]->keys(*code) : std::string_view();
}

std::optional<std::size_t> RunSteps::claimedPlace(std::size_t step, std::size_t table) const {
    // With 3 tables, step 2 finds its claim for table 1 at 2 * 3 + 1 = 7.
    const std::uint32_t code = claims_[step * tables_.size() + table];
    return code == kNoClaim ? std::nullopt : std::optional<std::size_t>(code);
}

RunStep RunSteps::operator[](std::size_t i) const {
    RunStep step;
    step.index = i;
    step.patient.value = patients_[i];
    step.writePatient = (what_[i] & kWritePatient) != 0;
    step.carryAppointments = (what_[i] & kCarryAppointments) != 0;
    step.keysPerTable = ClaimedKeys(this, i);
    return step;
}

RunStep RunSteps::at(std::size_t i) const {
    if (i >= size()) {
        throw std::out_of_range("step past the last");
    }
    return (*this)[i];
}

std::size_t firstIncomplete(const RunPlan& plan) {
    if (!plan.resumed) {
        return 0;
    }
    std::size_t first = 0;
    for (std::size_t i = 0; i < plan.journal.patients.size(); ++i) {
        const JournalPatient patient = plan.journal.patients[i];
        const std::optional<CurrentCode> found = plan.current.find(patient.id);
        // An unchanged code proves nothing about the interrupted run, so only changed ones count.
        // If patients 1 and 3 of six show their new code, the result is 3, whose own appointments
        // may still be missing.
        if (found && changesCode(patient) && holdsNewCode(*found, patient)) {
            first = i;
        }
    }
    return first;
}

RunSteps planSteps(RunPlan& plan) {
    const RunJournal& journal = plan.journal;
    const std::size_t first = firstIncomplete(plan);
    const bool carrying = journal.updateAppointments && plan.ownership != nullptr;
    std::vector<const CodeKeys*> snapshots;
    if (carrying) {
        // A table of the order that the ownership lacks has no rows to claim.
        static const CodeKeys kNoRows;
        for (const std::string& table : journal.tableOrder) {
            const AppointmentOwnership::TableRows* rows = plan.ownership->rows(table);
            snapshots.push_back(rows != nullptr ? &rows->keysByCode : &kNoRows);
        }
    }
    // Counted before the list is moved into the steps.
    const std::size_t tables = snapshots.size();
    RunSteps steps(journal.patients.view(), std::move(snapshots));
    steps.reserve(journal.patients.size());
    std::vector<std::uint32_t> claims(tables);
    for (std::size_t i = 0; i < journal.patients.size(); ++i) {
        const JournalPatient patient = journal.patients[i];
        for (std::size_t t = 0; t < tables; ++t) {
            const std::optional<std::size_t> code =
                plan.ownership->claim(journal.tableOrder[t], patient.original);
            claims[t] = code ? static_cast<std::uint32_t>(*code) : RunSteps::kNoClaim;
        }
        const bool written = alreadyWritten(plan, patient);
        // Resuming with first = 3: patient 1, already written, gets neither flag; patient 3,
        // written, only the carrying; patient 4, not written, both.
        steps.push_back(!written, carrying && (!written || i >= first), claims);
    }
    return steps;
}

}  // namespace renumbering
