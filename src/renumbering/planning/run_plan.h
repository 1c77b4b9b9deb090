#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "renumbering/planning/badge_capacity.h"
#include "renumbering/planning/current_codes.h"
#include "renumbering/planning/run_steps.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/run_journal.h"
#include "renumbering/records/run_state.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

// Every patient's code as the database holds it now, read in the register's
// transaction: afresh, not from the register's copy, which may be older than another
// workstation's last commit.
CurrentCodes readCurrentCodes(db::DataSet& patients);

// Whether the patient's record holds the code it had when the run began (NULL kept
// apart from empty), or its new code.
bool holdsOriginalCode(const CurrentCode& current, const JournalPatient& patient);
bool holdsNewCode(const CurrentCode& current, const JournalPatient& patient);

struct RunPlan;
// The patients of the register that the journal does not hold (inJournal: by place in
// the plan's current codes), added to the plan's; their ids by the code each holds,
// NULL left out.
std::unordered_map<std::string, std::vector<std::string>> addedSince(
    RunPlan& plan, const std::vector<bool>& inJournal);

// A run worked out before its first change, and everything that would refuse it.
// Making it reads both databases and writes nothing, not even the journal: the run
// and the check before it share it, so that what the check reports is what the run
// does.
struct RunPlan {
    RunJournal journal;
    // The local copy of the journal, once written.
    std::optional<std::filesystem::path> journalFile;
    // Completes the run that the databases hold.
    bool resumed = false;
    // Patients added after the interrupted run began: they keep their codes.
    std::vector<std::string> added;
    // An empty register and no interrupted run: the run ends at once.
    bool nothingToDo = false;
    CurrentCodes current;
    std::unique_ptr<AppointmentOwnership> ownership;
    // BADGE of ANAGRAFICA, then of each table to update, measured against the codes.
    std::vector<BadgeColumn> badgeColumns;
    // Why the run would be refused, in the order the run meets them; a refusal that
    // leaves nothing to look at further ends the planning.
    std::vector<std::exception_ptr> refusals;
    // What the run does, patient by patient: the claims of patients already done and
    // the first incomplete one are worked out here only.
    RunSteps steps;

    // Throws the first refusal, if any.
    void requireUsable() const;
    // The refusals' messages.
    std::vector<std::string> refusalMessages() const;
};

// Hears of the snapshot's rows as a fresh run's planning reads them, begun once the
// run's journal knows its tables (their shapes, no rows yet).
class SnapshotListener : public AppointmentOwnership::RowSink {
public:
    virtual void begin(const RunJournal& journal, const AppointmentOwnership& found) = 0;
};

// Works out the run: from the journal of the run the databases hold (taken out of
// the state, which is large), else afresh from the register (taken from its first
// record) and the appointment tables. What refuses the run, the state's refusals
// first, is collected in the plan. Database errors pass to the caller.
// prepare, when given, hears what the planning reads as it goes; listener, the rows of
// a fresh run's snapshot. With SnapshotRows::counts a fresh plan's snapshot holds only
// counts (the check's): its steps then claim one key a code.
using Preparation = std::function<void(const std::string& text)>;
RunPlan planRun(const RunComponents& components, bool updateAppointments, RunState& state,
                const Preparation& prepare = {}, SnapshotListener* listener = nullptr,
                SnapshotRows snapshotRows = SnapshotRows::keys);

// A journal for a run that begins now: a new identity, where and when, the two
// databases as they are open.
RunJournal newJournal(const RunComponents& components, bool updateAppointments);

// What refuses the plan's journal in the databases as they are: a read-only side, a
// table the run may not write, a code too wide for its column.
void checkDatabases(const RunComponents& components, RunPlan& plan);

// The one line naming the other clients attached to either database, or "".
std::string otherAttachmentsLine(const RunComponents& components, bool appointments);

}  // namespace renumbering
