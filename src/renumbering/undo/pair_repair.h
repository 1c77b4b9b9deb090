#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "renumbering/records/finished_runs.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

// Which database of a pair was put back from a backup or a copy, and gets what it
// lacks carried into it from the conversion's undo file.
enum class RepairedSide { Config, Patients };

// What carrying a finished run (a conversion, or its undo) into the database that
// lacks it changes, worked out under the run's reservation of the tables.
struct PairRepair {
    RepairedSide side = RepairedSide::Config;
    // The run carried; the row the repaired database gets.
    FinishedRun run;
    std::string lacked;    // the run, for the operator
    std::string database;  // "del database di configurazione NAME"
    // The patients' codes to write (patients side): from original to newCode.
    std::vector<JournalPatient> patients;
    // The appointment rows to carry (configuration side), per table of the file's
    // order: for each of `patients`, its rows' record keys, joined.
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> tables;
    std::vector<std::size_t> rowsPerTable;
    // The rows left as they are, one line each.
    std::vector<std::string> leftAlone;
    std::vector<std::exception_ptr> refusals;
};

// Carries the run that `side` lacks and that `data` is the conversion of into that
// database, all in one commit, so that a repair cut short has changed nothing:
// - the configuration database put back from before the conversion gets the
//   conversion's moved rows, found by primary key (a restore changes every record
//   key), where they still hold the old code; from before the undo, those rows get
//   the old code back where they hold the new one;
// - the patients database put back gets each patient's code, when the register is
//   the one the conversion renumbered (the same patients, each with the code it had
//   then); otherwise it is refused, saying why.
// Every other row that holds a code of the conversion is left alone and listed. The
// repaired database then keeps the run as finished, and the pair compares equal.
// With `apply` false nothing is written (the check). Throws the first refusal as
// RunRefused, before any change; database errors pass to the caller.
PairRepair repairPair(const RunComponents& components, const UndoData& data, RepairedSide side,
                      bool apply);

// What the repair did or would do, for the operator, lines ending in "\n".
std::string repairText(const PairRepair& repair, bool applied);

}  // namespace renumbering
