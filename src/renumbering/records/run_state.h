#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "renumbering/records/pair_comparison.h"
#include "renumbering/records/run_journal.h"
#include "renumbering/records/run_row.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

// What the two databases say of runs on this pair, read before the question. The
// databases, not a workstation's folder, are where a run's state lives: any
// workstation completes a run that another began, and a copy carries its own.
struct RunState {
    std::optional<RunRecord> patientsRecord;
    std::optional<RunRecord> configRecord;
    // The journal of the run that this pair holds and a run must complete, read from
    // the patients database, its digest checked; nothing for a fresh run.
    std::optional<RunJournal> journal;
    // Local journal files of runs that these databases do not hold (a copy's, a
    // finished one's, an earlier version's): never used.
    std::vector<std::filesystem::path> strayJournals;
    // The finished runs that one database keeps and the other lacks; the first of
    // them refuses the run as a PairDiffers.
    std::vector<UnmatchedRun> unmatchedRuns;
    // Why no run can start now, in the order met.
    std::vector<std::exception_ptr> refusals;
    // The records locked for the run; none in a check.
    std::unique_ptr<RunRecordLock> patientsLock;
    std::unique_ptr<RunRecordLock> configLock;

    // The lines added under the question: the run to complete, the files not used.
    std::string questionLines() const;
};

// Reads both records and the journal, and locks the records of the run to complete
// (with holdLocks; else only tries the locks and lets go). What refuses the run is
// collected. Database errors pass to the caller.
RunState readRunState(const RunComponents& components, bool updateAppointments, bool holdLocks);

}  // namespace renumbering
