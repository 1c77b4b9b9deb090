#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "renumbering/planning/run_plan.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"

namespace renumbering {

// A code that appointment rows hold and no patient has, with its number of rows.
struct OrphanedCode {
    std::string code;
    std::size_t rows = 0;
};

// An appointment table to update, as it stands now.
struct TableCount {
    std::string table;
    std::size_t rows = 0;
    // Rows that will get a new code.
    std::size_t moving = 0;
    // Rows holding a code that no patient of the register has now.
    std::size_t orphaned = 0;
    // Those codes, as the table compares them, the most rows first.
    std::vector<OrphanedCode> orphanedCodes;
    // Of the orphaned rows, those whose value can equal no code at all (a number
    // written with an exponent); they are in no entry of orphanedCodes.
    std::size_t orphanedWithoutCode = 0;
};

// Patients sharing an old code: their appointments cannot be told apart and all go
// to the first of them.
struct SharedCode {
    std::string code;
    std::vector<std::string> ids;  // CODICE_CLIENTE, in run order
};

// What a run of the open databases would do, found without changing anything.
struct RunCheck {
    RunPlan plan;
    // For an undo, the line naming the conversion it undoes.
    std::string undoLine;
    bool updateAppointments = false;
    std::string patientsDatabase;
    std::string configDatabase;
    // Patients still to get their code (all of them unless an interrupted run is
    // completed), and the first and last of those codes.
    std::size_t toRenumber = 0;
    std::string firstCode;
    std::string lastCode;
    // Of those, the patients whose new code differs from the one they hold: a patient
    // whose old code equals its new one keeps it.
    std::size_t codesChanging = 0;
    std::vector<SharedCode> sharedCodes;
    // CODICE_CLIENTE of the patients whose old code is NULL, then of those whose old
    // code is empty.
    std::vector<std::string> nullCodes;
    std::vector<std::string> emptyCodes;
    std::vector<TableCount> tables;  // in plan.journal.tableOrder
    std::string otherAttachments;
    // Local journal files that the databases do not hold a run of: never used.
    std::vector<std::filesystem::path> strayJournals;
};

// Plans the run as "Esegui" would, with appointments carried or not, and counts the
// rows of the tables it would update. Reads only; the journal folder is left as it
// is. Database errors pass to the caller.
RunCheck checkRun(const RunComponents& components, bool updateAppointments);

// The same for the undo of the conversion that `undo` describes.
RunCheck checkUndo(const RunComponents& components, const UndoData& undo);

// The check as a text for the operator, lines ending in "\n".
std::string checkReportText(const RunCheck& check);

}  // namespace renumbering
