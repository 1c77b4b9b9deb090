#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "renumbering/run_journal.h"

namespace renumbering {

// How many appointment rows of a table ended with their patient's new code, and how
// many the run left alone because someone else had changed them in between.
struct TableTally {
    std::string table;
    std::size_t carried = 0;
    std::size_t leftAlone = 0;
};

// The record of a finished run, for a practice that still has the old codes on
// paper: a CSV (";" between fields, as spreadsheets set up for Italian read it) with
// one line per patient, CODICE_CLIENTE, old code and new code, then a summary of the
// appointment tables. Written in the folder, named by the date and time; returns its
// path. Throws JournalError.
// The report of that run, when one was written already in the folder.
std::optional<std::filesystem::path> findRunReport(const std::filesystem::path& folder,
                                                   const std::string& runId);

std::filesystem::path writeRunReport(const RunJournal& journal,
                                     const std::vector<TableTally>& tables,
                                     const std::filesystem::path& folder);

}  // namespace renumbering
