#pragma once

#include <filesystem>

#include "renumbering/agenda_tables.h"

namespace db {
class DataSet;
}

namespace renumbering {

inline constexpr const char* kTemporaryIniFileName = "Lista.ini";
inline constexpr const char* kAgendaSection = "Agenda";
inline constexpr const char* kSettingsField = "IMPOSTAZIONI";

// Fills the list from section "Agenda" of the settings text of the open settings
// data set's current row, by way of the temporary file "Lista.ini" in the given
// folder (the executable's). Errors pass to the caller, the list and the file left
// as far as the loading got.
void loadAgendaTables(db::DataSet& settings, const std::filesystem::path& folder,
                      AgendaTables& tables);

}  // namespace renumbering
