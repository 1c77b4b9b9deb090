#pragma once

#include <filesystem>

#include "renumbering/settings/appointment_tables.h"

namespace db {
class DataSet;
}

namespace renumbering {

inline constexpr const char* kTemporaryIniFileName = "Lista.ini";
inline constexpr const char* kAgendaSection = "Agenda";
inline constexpr const char* kSettingsField = "IMPOSTAZIONI";

// Fills the list from section "Agenda" of the settings text of the open settings
// data set's current row, by way of the temporary file "Lista.ini". The file is
// made new in a private folder (owner only, a fresh name under parent, the
// system's temporary folder for the window), never through a link, and removed
// with its folder when the loading ends, also when it fails. Errors pass to the
// caller, the list left as far as the loading got.
void loadAgendaTables(db::DataSet& settings, const std::filesystem::path& parent,
                      AgendaTables& tables);

// The system's temporary folder, the list file's parent; throws std::runtime_error
// naming the variable that sets it when it cannot be used.
std::filesystem::path temporaryFolderParent();

}  // namespace renumbering
