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

namespace texts {

// ---- --repair-config and --repair-patients

// "di configurazione NAME", "dei pazienti NAME", after "database".
std::string repairedDatabase(const std::string& role, const std::string& database);
// The pair lacks nothing on that side; or another run first, from another report.
std::string repairNothingLacking(const std::string& database, const std::string& otherOption);
std::string repairOtherReportFirst(const std::string& database, const std::string& lacked,
                                   const std::string& conversionId);
// A later run is kept that the repaired run would come after.
std::string repairOutOfOrder(const std::string& database, const std::string& lacked);
std::string repairWhileRunInterrupted(const std::string& whereAndWhen);
std::string repairTableWithoutKey(const std::string& table);
// The register is not the one the conversion renumbered; differences: the items below.
std::string registerDiffers(const std::string& conversionId, const std::string& differences,
                            std::size_t count);
std::string registerMissing(const std::string& id);
std::string registerAdded(const std::string& id, const std::string& code);
std::string registerChanged(const std::string& id, const std::string& code,
                            const std::string& expected);
std::string repairNotRecorded(const std::string& table, const std::string& database);

// What the repair did or, with --check, would do, and the rows it left alone.
std::string repairCheckHeading(const std::string& lacked, const std::string& database);
std::string repairDoneHeading(const std::string& lacked, const std::string& database);
std::string repairPatients(std::size_t count);
std::string repairRows(const std::string& table, std::size_t count);
extern const std::string kRepairLeftAlone;
std::string rowNotFound(const std::string& table, const std::string& key, const std::string& id);
std::string rowChangedSince(const std::string& table, const std::string& key,
                            const std::string& code, const std::string& id);
std::string rowAddedSince(const std::string& table, const std::string& key,
                          const std::string& code);
extern const std::string kRepairWouldStart;
extern const std::string kRepairRecorded;

}  // namespace texts

namespace texts {

// ---- The command line's repair options

extern const std::string kOneReportOption;
extern const std::string kRepairAlone;
// The question before the repair writes, and its answer refused.
std::string repairQuestion(const std::string& lacked, const std::string& database);
extern const std::string kRepairNotConfirmed;

}  // namespace texts
