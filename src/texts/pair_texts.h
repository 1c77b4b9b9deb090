#pragma once

#include <cstddef>
#include <string>

namespace texts {

// ---- A pair whose two databases do not carry the same finished runs

// The run one database lacks: a conversion, or the undo of one, and where and when
// it began (whereAndWhen as in operator_texts.h).
std::string lackedConversion(const std::string& runId, const std::string& whereAndWhen);
std::string lackedUndo(const std::string& conversionId, const std::string& whereAndWhen);

// The command that carries the run into the database that lacks it; an argument with
// a blank in double quotes.
std::string repairCommand(const std::string& option, const std::string& patientsDatabase,
                          const std::string& configDatabase);
inline constexpr const char* kRepairConfigOption = "--repair-config";
inline constexpr const char* kRepairPatientsOption = "--repair-patients";

// The refusal: which database lacks which run, most likely why, and the way forward
// with the report of conversionId.
std::string configLacksRun(const std::string& run, const std::string& configDatabase,
                           const std::string& patientsDatabase, const std::string& conversionId,
                           const std::string& command);
std::string patientsLackRun(const std::string& run, const std::string& patientsDatabase,
                            const std::string& configDatabase, const std::string& conversionId,
                            const std::string& command);

}  // namespace texts
