#include "renumbering/planning/run_steps.h"

#include <stdexcept>

#include "renumbering/planning/run_plan.h"

namespace renumbering {

namespace {

constexpr std::uint8_t kWritePatient = 1;
constexpr std::uint8_t kCarryAppointments = 2;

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
    return !found || holdsNewCode(*found, patient);
}

}  // namespace

RunSteps::RunSteps(JournalPatients::View patients, std::size_t tables)
    : patients_(patients), tables_(tables) {}

void RunSteps::push_back(bool writePatient, bool carryAppointments,
                         std::span<const std::string_view> claims) {
    if (claims.size() != tables_ || what_.size() >= patients_.size()) {
        throw std::logic_error("a step that does not fit the plan");
    }
    what_.push_back(static_cast<std::uint8_t>((writePatient ? kWritePatient : 0) |
                                              (carryAppointments ? kCarryAppointments : 0)));
    claims_.insert(claims_.end(), claims.begin(), claims.end());
}

void RunSteps::reserve(std::size_t steps) {
    what_.reserve(steps);
    claims_.reserve(steps * tables_);
}

RunStep RunSteps::operator[](std::size_t i) const {
    RunStep step;
    step.index = i;
    step.patient.value = patients_[i];
    step.writePatient = (what_[i] & kWritePatient) != 0;
    step.carryAppointments = (what_[i] & kCarryAppointments) != 0;
    step.keysPerTable = std::span<const std::string_view>(claims_).subspan(i * tables_, tables_);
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
    const std::size_t tables = carrying ? journal.tableOrder.size() : 0;
    RunSteps steps(journal.patients.view(), tables);
    steps.reserve(journal.patients.size());
    std::vector<std::string_view> claims(tables);
    for (std::size_t i = 0; i < journal.patients.size(); ++i) {
        const JournalPatient patient = journal.patients[i];
        for (std::size_t t = 0; t < tables; ++t) {
            claims[t] = plan.ownership->claim(journal.tableOrder[t], patient.original);
        }
        const bool written = alreadyWritten(plan, patient);
        steps.push_back(!written, carrying && (!written || i >= first), claims);
    }
    return steps;
}

}  // namespace renumbering
