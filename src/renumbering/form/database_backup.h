#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "renumbering/form/practice_databases.h"
#include "renumbering/records/run_report.h"
#include "texts/operator_texts.h"

namespace renumbering {

// Where the copy of one database goes: "<file stem>-<YYYYmmdd-HHMMSS>.fbk" in the
// folder, the folder's own separator between them. For a database on a server the
// folder is the server's and so is the file.
std::string backupFileName(const std::string& databaseName, const std::string& folder,
                           const std::tm& moment, int attempt = 1);

// A copy of one database, taken before a run's first change.
struct TakenBackup {
    std::string side;  // texts::kPatientsSide or kConfigSide
    std::string file;
};

// Copies both databases into the folder through the services manager, patients
// first, each under a name that nothing held before. Throws RunRefused naming the
// database and why: nothing is changed yet, and a run without its copy is not to go
// on. For the command line's --backup and for the setting's backup folder alike; from
// says which, for the words of a folder that cannot take the copies.
std::vector<TakenBackup> takeBackups(const PracticeDatabases& databases, const std::string& folder,
                                     texts::BackupFolderFrom from);

// Whether a run could copy local databases into the folder, as it makes its files
// there: a new file made in it and removed again. The system's code when not (no such
// folder, not a folder, no right to write), to be told before any run depends on it.
std::error_code backupFolderRefusal(const std::filesystem::path& folder);

// The copies as the report's summary keeps them.
std::vector<ReportNote> backupNotes(const std::vector<TakenBackup>& taken);

}  // namespace renumbering
