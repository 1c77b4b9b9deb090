#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "renumbering/records/run_journal.h"
#include "renumbering/vocabulary/code_keys.h"
#include "renumbering/vocabulary/place_iterator.h"

namespace renumbering {

struct RunPlan;
class RunSteps;

// The record keys of the rows one step claims, per table of the journal's table
// order: views into the plan's ownership, made from the step's claimed codes when
// looked at. Empty when the appointments are not carried at all.
class ClaimedKeys {
public:
    ClaimedKeys() = default;
    ClaimedKeys(const RunSteps* steps, std::size_t step) : steps_(steps), step_(step) {}
    std::string_view operator[](std::size_t table) const;
    // The claimed code's place in that table's snapshot, also where the snapshot
    // keeps only counts; nothing when the step claims no rows there.
    std::optional<std::size_t> place(std::size_t table) const;
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    using const_iterator = PlaceIterator<ClaimedKeys, std::string_view>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    const RunSteps* steps_ = nullptr;
    std::size_t step_ = 0;
};

// What the run does for one patient of the journal, in run order. The run is a loop
// over its plan's steps, and the check counts the same steps, so that what the check
// says is what the run does. Made afresh from the plan's packed steps each time one
// is looked at.
struct RunStep {
    // The patient, held by the step and used as a pointer to it.
    class Patient {
    public:
        const JournalPatient& operator*() const { return value; }
        const JournalPatient* operator->() const { return &value; }
        JournalPatient value;
    };

    // Its position in the journal's run order.
    std::size_t index = 0;
    Patient patient;
    // The patient's record gets its new code (it does not hold it yet).
    bool writePatient = false;
    // The patient's appointment rows are carried to its new code.
    bool carryAppointments = false;
    // The record keys of the rows the patient claims, per table.
    ClaimedKeys keysPerTable;
};

// The steps of a plan, packed: a byte of what the step does, and per table the
// place of the code whose rows it claims (4 bytes, where a view would take 16). The
// patients are read from the journal's list, and the keys from the tables'
// snapshots, which must outlive the steps.
class RunSteps {
public:
    // A step that claims no rows of a table.
    static constexpr std::uint32_t kNoClaim = UINT32_MAX;

    RunSteps() = default;
    // For the patients of the list; tables: the snapshot of each table the steps
    // claim rows in (none when the appointments are not carried at all).
    RunSteps(JournalPatients::View patients, std::vector<const CodeKeys*> tables);

    // The next patient's step; claims: per table, the place of the claimed code in
    // its snapshot, or kNoClaim.
    void push_back(bool writePatient, bool carryAppointments,
                   std::span<const std::uint32_t> claims);
    void reserve(std::size_t steps);

    std::size_t size() const { return what_.size(); }
    bool empty() const { return what_.empty(); }
    RunStep operator[](std::size_t i) const;
    // With the place checked.
    RunStep at(std::size_t i) const;

    using const_iterator = PlaceIterator<RunSteps, RunStep>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    std::size_t tables() const { return tables_.size(); }
    // The keys that step claims in the table, and the place of their code.
    std::string_view claimedKeys(std::size_t step, std::size_t table) const;
    std::optional<std::size_t> claimedPlace(std::size_t step, std::size_t table) const;

private:
    JournalPatients::View patients_;
    std::vector<const CodeKeys*> tables_;
    std::vector<std::uint8_t> what_;
    // tables() places per step, step after step.
    std::vector<std::uint32_t> claims_;
};

// One step per patient of the plan's journal. The rows are handed out in run order,
// also to patients already done by an interrupted run, so that each row goes to the
// same patient as in the run that began. Where an interrupted run is completed, the
// patients before its first incomplete one are done, appointments included; the
// others get what they still lack.
RunSteps planSteps(RunPlan& plan);

// Where an interrupted run is completed, the first patient (index in run order) whose
// appointments may still lack their new code: the patients before the last one that
// shows the interrupted run's work are complete, appointments included, as the run
// goes in order and stops at the first failure. 0 for a fresh run.
std::size_t firstIncomplete(const RunPlan& plan);

}  // namespace renumbering
