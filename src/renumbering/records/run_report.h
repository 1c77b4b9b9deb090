#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "renumbering/records/run_journal.h"
#include "renumbering/vocabulary/run_interaction.h"

namespace renumbering {

// How many appointment rows of a table ended with their patient's new code, and how
// many the run left alone because someone else had changed them in between.
struct TableTally {
    std::string table;
    std::size_t carried = 0;
    std::size_t leftAlone = 0;
    // The rows left alone that are still there, by record key.
    struct Row {
        std::string recordKey;  // RDB$DB_KEY in hex
        bool isNull = false;
        std::string code;     // what BADGE holds now
        std::string patient;  // CODICE_CLIENTE of the patient it belonged to
    };
    std::vector<Row> leftAloneRows;
};

// The record of a finished run, for a practice that still has the old codes on
// paper: a CSV (";" between fields, as spreadsheets set up for Italian read it) with
// one line per patient, CODICE_CLIENTE, old code and new code, then a summary of the
// appointment tables. Written in the folder, named by the date and time; returns its
// path. Throws JournalError.
// The report of that run, when one was written already in the folder.
std::optional<std::filesystem::path> findRunReport(const std::filesystem::path& folder,
                                                   const std::string& runId);

// added: CODICE_CLIENTE of the patients added after the run began, who kept their
// codes, for the operator to look at.
std::filesystem::path writeRunReport(const RunJournal& journal,
                                     const std::vector<TableTally>& tables,
                                     const std::vector<std::string>& added,
                                     const std::filesystem::path& folder,
                                     const std::vector<ReportNote>& notes = {});

// Lines added at the end of a report already written, for what is known only after
// it (the writes of other workstations ended at the run's end). Throws JournalError.
void addToRunReport(const std::filesystem::path& report, const std::vector<ReportNote>& notes);

}  // namespace renumbering
