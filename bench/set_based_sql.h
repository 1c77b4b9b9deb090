#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The renumbering as a database administrator would write it in SQL, as a reference
// for the price of the run's commit per record: a mapping table from the register's
// order, then in one transaction per database one UPDATE per appointment table and
// one MERGE into ANAGRAFICA. The first `records` patients of the register get their
// number as their code; each code's rows go to its first patient. Nothing of it is
// the program's: it stops nowhere, journals nothing, and can be undone by nobody.
// The mapping table (RENUMBER_MAP in the configuration database) is left behind.
void setBasedRenumbering(const std::filesystem::path& patientsFile,
                         const std::filesystem::path& configFile,
                         const std::vector<std::string>& tables, std::size_t records);

}  // namespace bench
