#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The check a database administrator writes by hand, for comparison with the
// program's: a mapping from the register's row_number() (one row per distinct code,
// its first patient's number), and per appointment table one row per distinct code
// (GROUP BY BADGE). It knows nothing of the program's rules beyond a plain text
// match of the codes, which is all the generated practice needs.
struct DbaTableCounts {
    std::size_t rows = 0;
    std::size_t moving = 0;
    std::size_t orphaned = 0;
};

struct DbaCheck {
    std::size_t patients = 0;
    // Patients whose new code differs from the one they hold.
    std::size_t codesChanging = 0;
    std::vector<DbaTableCounts> tables;
};

DbaCheck dbaCheck(const std::filesystem::path& patientsFile,
                  const std::filesystem::path& configFile, const std::vector<std::string>& tables);

}  // namespace bench
