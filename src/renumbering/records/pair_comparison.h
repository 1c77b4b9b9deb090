#pragma once

#include <string>
#include <vector>

#include "renumbering/records/finished_runs.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

// A run that one database of the pair keeps as finished and the other lacks: that one
// was most likely put back from a backup or a copy made before the run.
struct UnmatchedRun {
    enum class Lacking { Config, Patients };
    Lacking lacking = Lacking::Config;
    FinishedRun run;
    // The conversion that the run is, or that it undid: its report is the repair's.
    std::string conversionId;
};

// What the two databases' finished runs disagree on, each side's runs in its own
// order, the configuration database's lacks first. Left out: the runs of
// runsAtWork (a run whose end is being recorded), a patients database's row that
// does not say that its pair keeps one too (a run without the appointments, one
// whose configuration database could not keep it, a row of an earlier version), and
// the configuration database's rows when the patients database has the run table
// but not the finished table (its user could not create it).
std::vector<UnmatchedRun> unmatchedRuns(const FinishedSide& patients, const FinishedSide& config,
                                        const std::vector<std::string>& runsAtWork);

// The refusal of a pair whose databases do not carry the same finished runs; the
// repair that carries the run into the database that lacks it is the one run it
// does not refuse.
class PairDiffers : public RunRefused {
public:
    using RunRefused::RunRefused;
};

// Both databases' finished runs, read in transactions of their own. Throws RunRefused
// when the user may not read the table, the database error otherwise.
struct PairFinishedRuns {
    FinishedSide patients;
    FinishedSide config;
};
PairFinishedRuns readPairFinishedRuns(const RunComponents& components);

// The refusal's message for the first of the runs.
std::string pairDiffersText(const UnmatchedRun& unmatched, const RunComponents& components);

}  // namespace renumbering
