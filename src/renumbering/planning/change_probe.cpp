#include "renumbering/planning/change_probe.h"

#include <array>
#include <optional>

#include "database/database_error.h"
#include "database/sql_statement.h"
#include "renumbering/planning/appointment_statements.h"
#include "renumbering/planning/run_plan.h"
#include "renumbering/planning/run_steps.h"
#include "texts/operator_texts.h"
#include "texts/table_texts.h"

namespace renumbering {

namespace {

// Patients tried before the table is taken to let the change pass: in an interrupted
// run the rows of the first of them may hold their new code already, or another value
// since.
constexpr std::size_t kPatientsTried = 3;
// Bytes of record keys in one probe, as in one execution of the run's update.
constexpr std::size_t kKeysBytes = AppointmentStatements::kKeysBytes;
constexpr short kCharsetOctets = 1;

// One patient's change in the table: its rows, by record key end to end (none where
// the snapshot only counts them), from its old code to its new one.
struct ProbeRow {
    std::string recordKeys;
    std::string oldCode;
    std::string newCode;
};

// A change in a block of its own that then fails on purpose: the server undoes what
// the block did, the triggers' work included, and the handler lets only that failure
// go. A refusal of the change itself passes through with the server's text. The
// change counts in CHANGED the rows that still held the old code.
std::string undoneChangeSql(const std::string& parameters, const std::string& declarations,
                            const std::string& change) {
    return "execute block (NEW_CODE varchar(32) = ?, OLD_CODE varchar(" +
           std::to_string(AppointmentStatements::kOldCodeLength) + ") = ?" + parameters +
           ")\n"
           "returns (CHANGED integer)\n"
           "as\n" +
           declarations +
           "declare MADE smallint = 0;\n"
           "declare ZERO integer = 0;\n"
           "begin\n"
           "  CHANGED = 0;\n"
           "  begin\n" +
           change +
           "    MADE = 1;\n"
           "    ZERO = 1 / ZERO;\n"
           "  when any do\n"
           "    if (MADE = 0) then exception;\n"
           "  end\n"
           "  suspend;\n"
           "end";
}

// The update as the run makes it: the patient's rows by their record keys.
std::string probeSql(const std::string& table, std::size_t keyLength) {
    return undoneChangeSql(
        ", KEYS varchar(" + std::to_string(kKeysBytes) + ") character set OCTETS = ?",
        "declare I integer = 1;\n",
        AppointmentStatements::updateLoopSql(table, keyLength,
                                             "    CHANGED = CHANGED + row_count;\n"));
}

// The same change made on one row of the old code, found by the code: for a check,
// whose snapshot counts the rows and keeps no keys. The server stops at the first
// row it finds.
std::string probeByCodeSql(const std::string& table) {
    return undoneChangeSql("", "",
                           "    update " + table +
                               " set BADGE = :NEW_CODE where BADGE = :OLD_CODE rows 1;\n"
                               "    CHANGED = row_count;\n");
}

// The first changes the plan still makes in that table: each patient's rows there.
std::vector<ProbeRow> rowsToTry(const RunPlan& plan, const AppointmentOwnership::TableRows& rows) {
    std::vector<ProbeRow> tried;
    const JournalPatients& patients = plan.journal.patients;
    const std::size_t most = kKeysBytes / rows.keyLength * rows.keyLength;
    for (std::size_t i = firstIncomplete(plan);
         i < patients.size() && tried.size() < kPatientsTried; ++i) {
        const JournalPatient& patient = patients[i];
        const std::optional<std::string> oldKey =
            AppointmentOwnership::codeKey(rows, patient.original);
        if (!oldKey || oldKey == AppointmentOwnership::codeKey(rows, patient.newCode)) {
            continue;
        }
        const std::size_t found = rows.keysByCode.find(*oldKey);
        if (found == rows.keysByCode.size() || rows.keysByCode.rows(found) == 0) {
            continue;
        }
        tried.push_back({std::string(rows.keysByCode.keys(found).substr(0, most)), patient.original,
                         patient.newCode});
    }
    return tried;
}

}  // namespace

bool isRefusedByRule(const db::DatabaseError& error) {
    static constexpr std::array<ISC_STATUS, 10> kRules = {
        isc_except,      isc_except2,       isc_check_constraint,
        isc_foreign_key, isc_no_dup,        isc_unique_key_violation,
        isc_not_valid,   isc_not_valid_for, isc_read_only_view,
        isc_integ_fail};
    for (const ISC_STATUS code : kRules) {
        if (error.hasStatusCode(code)) {
            return !error.isLostConnection() && !error.isHeldByAnother();
        }
    }
    return false;
}

std::string refusedChangeProblem(const RunComponents& components, const RunPlan& plan,
                                 const std::string& table) {
    const AppointmentOwnership::TableRows* rows =
        plan.ownership ? plan.ownership->rows(table) : nullptr;
    if (rows == nullptr || rows->keyLength == 0) {
        return {};
    }
    const bool byCode = rows->keysByCode.counted();
    db::SqlStatement probe(components.configConnection, components.configTransaction);
    probe.setNamedParameters(false);
    probe.setText(byCode ? probeByCodeSql(table) : probeSql(table, rows->keyLength));
    for (const ProbeRow& row : rowsToTry(plan, *rows)) {
        probe.setParameter(std::size_t{0}, db::SqlValue::text(row.newCode));
        probe.setParameter(std::size_t{1}, db::SqlValue::text(row.oldCode));
        if (!byCode) {
            db::SqlValue key = db::SqlValue::text(row.recordKeys);
            key.subType = kCharsetOctets;
            probe.setParameter(std::size_t{2}, key);
        }
        bool changed = false;
        try {
            probe.execute();
            changed = probe.fetch() && probe.value(0).asText() != "0";
            probe.close();
        } catch (const db::DatabaseError& error) {
            if (error.isLostConnection() || error.hasStatusCode(isc_io_error)) {
                throw;
            }
            if (error.isHeldByAnother()) {
                return {};  // a workstation is changing that row: it cannot tell
            }
            return texts::tableNotWritable(table, texts::kConfigSide, texts::kChangeRefused,
                                           error.what());
        }
        if (changed) {
            return {};
        }
    }
    return {};
}

}  // namespace renumbering
