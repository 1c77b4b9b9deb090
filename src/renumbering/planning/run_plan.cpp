#include "renumbering/planning/run_plan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "platform/local_time.h"
#include "platform/random_bytes.h"
#include "platform/workstation.h"
#include "renumbering/planning/change_probe.h"
#include "renumbering/planning/other_attachments.h"
#include "renumbering/planning/update_rights.h"
#include "renumbering/records/undo_file_writer.h"
#include "renumbering/settings/appointment_tables.h"
#include "renumbering/vocabulary/hex_text.h"
#include "texts/operator_texts.h"
#include "texts/table_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCurrentCodesSql =
    "select CODICE_CLIENTE, BADGE from ANAGRAFICA where CLI_FOR = 0";
// The register's rows and order (its select sorts by the key), two columns of them.
constexpr const char* kRegisterCodesSql =
    "select CODICE_CLIENTE, BADGE from ANAGRAFICA where CLI_FOR = 0 order by CODICE_CLIENTE";
constexpr const char* kRegisterCountSql = "select count(*) from ANAGRAFICA where CLI_FOR = 0";

}  // namespace

CurrentCodes readCurrentCodes(db::DataSet& patients) {
    db::SqlStatement select(patients.connection(), patients.transaction());
    select.setNamedParameters(false);
    select.setText(kCurrentCodesSql);
    select.execute();
    CurrentCodes codes;
    while (select.fetch()) {
        const db::SqlValue badge = select.value(1);
        codes.add(select.value(0).asText(), badge.isNull,
                  db::withoutTrailingBlanks(badge.asText()));
    }
    select.close();
    codes.finish();
    return codes;
}

namespace {

DatabaseIdentity identityOf(db::Connection& connection) {
    return {connection.databaseName(), connection.creationStamp()};
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::localTime(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

template <typename Error>
void refuse(RunPlan& plan, const std::string& message) {
    plan.refusals.push_back(std::make_exception_ptr(Error(message)));
}

// Why a list entry cannot be updated, or "" when it can be looked for.
std::string entryProblem(const std::string& entry, const std::vector<std::string>& seen) {
    if (!isPlainIdentifier(entry)) {
        return texts::kNotPlainTableName;
    }
    if (std::find(seen.begin(), seen.end(), db::upperSqlName(entry)) != seen.end()) {
        return texts::kRepeatedInList;
    }
    return {};
}

// Every patient of the register, in its order, with the next code, and the codes as
// the database holds them now. Read by a select of its own in the register's order
// and transaction: the register is walked once, by the run, and so never has to
// move back (it keeps only the row it stands on).
void planPatients(db::DataSet& patients, RunPlan& plan) {
    db::SqlStatement select(patients.connection(), patients.transaction());
    select.setNamedParameters(false);
    // Counted first, so that the patients are kept once, not up to three times over
    // while a list that doubles as it grows is copied.
    select.setText(kRegisterCountSql);
    select.execute();
    if (select.fetch()) {
        const auto count = static_cast<std::size_t>(std::stoull(select.value(0).asText()));
        plan.journal.patients.reserve(count);
    }
    select.close();
    select.setText(kRegisterCodesSql);
    select.execute();
    std::int32_t counter = 0;
    while (select.fetch()) {
        ++counter;
        JournalPatient patient;
        patient.id = select.value(0).asText();
        patient.newCode = std::to_string(counter);
        const db::SqlValue badge = select.value(1);
        patient.originalNull = badge.isNull;
        patient.original = db::withoutTrailingBlanks(badge.asText());
        plan.journal.patients.push_back(patient);
    }
    select.close();
    plan.current = CurrentCodes::ofJournal(plan.journal.patients.view());
}

}  // namespace

RunJournal newJournal(const RunComponents& components, bool updateAppointments) {
    RunJournal journal;
    journal.runId = hexText(platform::randomBytes(16));
    journal.startedAt = localTimeText();
    journal.hostName = platform::hostName();
    journal.osUser = platform::userName();
    journal.patientsDatabase = identityOf(components.patients.connection());
    if (components.configConnection.connected()) {
        journal.configDatabase = identityOf(components.configConnection);
    }
    journal.updateAppointments = updateAppointments;
    return journal;
}

namespace {

// The rows of the tables found: every row's key for a run, the counts for a check.
void readSnapshot(const RunComponents& components, RunPlan& plan, const Preparation& prepare,
                  SnapshotListener* listener, SnapshotRows snapshotRows) {
    const auto onRows = [&prepare](const std::string& table, std::size_t rows, bool done) {
        if (prepare) {
            prepare(texts::readingTable(table, rows, done));
        }
    };
    if (snapshotRows == SnapshotRows::counts) {
        plan.ownership->count(components.configConnection, components.configTransaction, onRows);
    } else {
        plan.ownership->read(components.configConnection, components.configTransaction, onRows,
                             listener);
    }
}

void planFresh(const RunComponents& components, bool updateAppointments, RunPlan& plan,
               const Preparation& prepare, SnapshotListener* listener, SnapshotRows snapshotRows) {
    db::DataSet& patients = components.patients;
    RunJournal& journal = plan.journal;
    journal = newJournal(components, updateAppointments);
    planPatients(patients, plan);
    if (!updateAppointments) {
        return;
    }

    const std::vector<std::string>& entries = components.tables.names();
    try {
        plan.ownership = std::make_unique<AppointmentOwnership>(AppointmentOwnership::find(
            components.configConnection, components.configTransaction, entries));
    } catch (const std::exception& error) {
        refuse<AppointmentUpdateError>(plan, texts::tablesNotRead(error.what()));
        return;
    }
    for (const std::string& entry : entries) {
        std::string problem = entryProblem(entry, journal.tableOrder);
        if (problem.empty() && !plan.ownership->hasTable(entry)) {
            problem = plan.ownership->problem(entry);
            if (problem.empty()) {
                problem = texts::kTableNotFound;
            }
        }
        if (problem.empty()) {
            journal.tableOrder.push_back(db::upperSqlName(entry));
        } else {
            journal.passedOver.push_back({entry, problem});
        }
    }
    if (journal.tableOrder.empty()) {
        std::string passedOver;
        for (const PassedOverTable& passed : journal.passedOver) {
            passedOver += texts::passedOverLine(passed.entry, passed.reason);
        }
        refuse<RunRefused>(plan, texts::noTableToUpdate(passedOver));
    }
    // The rows are read once the journal knows its tables, so that whatever else the
    // run needs of them is had in this one pass.
    if (listener != nullptr && plan.refusals.empty()) {
        listener->begin(journal, *plan.ownership);
    }
    try {
        readSnapshot(components, plan, prepare, plan.refusals.empty() ? listener : nullptr,
                     snapshotRows);
    } catch (const UndoFileError&) {
        throw;
    } catch (const std::exception& error) {
        plan.ownership.reset();
        refuse<AppointmentUpdateError>(plan, texts::tablesNotRead(error.what()));
    }
}

// The register's current codes against the run that began: every patient of the
// journal holds its old or its new code. False when they do not fit: the plan is then
// refused.
bool planResumed(const RunComponents& components, bool updateAppointments, RunPlan& plan) {
    db::DataSet& patients = components.patients;
    plan.resumed = true;
    const RunJournal& journal = plan.journal;

    if (journal.updateAppointments != updateAppointments) {
        refuse<RunRefused>(plan, texts::appointmentsSettingDiffers(journal.updateAppointments));
        return false;
    }

    plan.current = readCurrentCodes(patients);
    // Gone through in the journal's order and the register's, each once: a map of the
    // patients would cost more than the rest of the plan.
    std::vector<bool> inJournal(plan.current.size());
    std::vector<std::string> changed;
    for (const JournalPatient& patient : journal.patients) {
        const std::optional<std::size_t> place = plan.current.placeOf(patient.id);
        if (!place) {
            continue;
        }
        inJournal[*place] = true;
        const CurrentCode code = plan.current.at(*place).second;
        if (!holdsOriginalCode(code, patient) && !holdsNewCode(code, patient)) {
            changed.push_back(
                texts::changedPatient(patient.id, code.code, patient.original, patient.newCode));
        }
    }
    // Added since the run began: they keep their codes, unless one is a code the run
    // hands out, which would give two patients one code.
    auto addedByCode = addedSince(plan, inJournal);
    std::vector<std::string> clashing;
    for (std::size_t i = 0; i < journal.patients.size() && !addedByCode.empty(); ++i) {
        const JournalPatient owner = journal.patients[i];
        const auto found = addedByCode.find(owner.newCode);
        if (found != addedByCode.end()) {
            for (const std::string& id : found->second) {
                clashing.push_back(texts::clashingPatient(id, found->first, owner.id));
            }
            addedByCode.erase(found);
        }
    }
    std::sort(plan.added.begin(), plan.added.end());
    std::sort(changed.begin(), changed.end());
    std::sort(clashing.begin(), clashing.end());
    if (!changed.empty()) {
        refuse<JournalError>(plan,
                             texts::codesChangedMeanwhile(patients.connection().databaseName(),
                                                          texts::joined(changed)));
        return false;
    }
    if (!clashing.empty()) {
        refuse<JournalError>(
            plan, texts::addedWithRunCodes(texts::joined(clashing), journal.patients.size()));
        return false;
    }
    // The one copy of the snapshot: the journal's, moved.
    plan.ownership = std::make_unique<AppointmentOwnership>(
        AppointmentOwnership::fromTables(std::move(plan.journal.snapshot)));
    return true;
}

// The place of the patient whose counter code the text is, among the first `count`:
// "k" (plain decimal) is the k-th's.
std::optional<std::size_t> counterPlace(const std::string& code, std::size_t count) {
    if (code.empty() || code.size() > 19 || code[0] == '0' ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto value = static_cast<std::size_t>(std::stoull(code));
    if (value == 0 || value > count) {
        return std::nullopt;
    }
    return value - 1;
}

// A pair that a run has half converted, whose journal no database holds (an earlier
// version kept it beside one user only): the first patients hold 1, 2, 3... and a
// later patient still holds one of those as its old code. A fresh run would give
// that patient the appointments of the patient who now has the code.
void refuseHalfConverted(RunPlan& plan) {
    const JournalPatients& patients = plan.journal.patients;
    std::size_t prefix = 0;
    for (JournalPatient patient; prefix < patients.size(); ++prefix) {
        patient = patients[prefix];
        if (patient.originalNull || patient.original != std::to_string(prefix + 1)) {
            break;
        }
    }
    if (prefix == 0 || prefix == patients.size()) {
        return;
    }
    // The first patients' codes are exactly "1" to "prefix": code k is the k-th's.
    for (std::size_t i = prefix; i < patients.size(); ++i) {
        const JournalPatient patient = patients[i];
        const std::optional<std::size_t> holder = counterPlace(patient.original, prefix);
        if (!patient.originalNull && holder) {
            refuse<RunRefused>(plan, texts::halfConverted(prefix, patient.id, patient.original,
                                                          patients.id(*holder)));
            return;
        }
    }
}

bool listed(const AgendaTables& tables, const std::string& table) {
    return std::any_of(tables.names().begin(), tables.names().end(),
                       [&](const std::string& name) { return db::sameSqlName(name, table); });
}

// The appointment tables' share of checkDatabases: the problems each table gives, and
// in an interrupted run the tables taken out of the list, passed over.
void checkAppointmentTables(const RunComponents& components, RunPlan& plan,
                            std::vector<std::string>& problems) {
    std::vector<std::string>& tables = plan.journal.tableOrder;
    for (auto table = tables.begin(); table != tables.end();) {
        std::string problem = badgeUpdateProblem(
            components.configConnection, components.configTransaction, *table, texts::kConfigSide);
        // A trigger or a constraint that refuses the change would stop the run there,
        // and every run after it.
        const bool probed = problem.empty();
        if (probed) {
            problem = refusedChangeProblem(components, plan, *table);
        }
        if (problem.empty() || !plan.resumed) {
            problems.push_back(problem);
            ++table;
        } else if (!listed(components.tables, *table)) {
            // Taken out of the list since the interruption, so that the others can be
            // completed: its rows keep the codes they hold.
            plan.journal.passedOver.push_back({*table, texts::kUnlistedAfterInterruption});
            table = tables.erase(table);
        } else {
            problems.push_back(problem + "\r\n" +
                               (probed ? texts::interruptedRunRefusingTableHint(*table)
                                       : texts::interruptedRunTableHint(*table)));
            ++table;
        }
    }
}

}  // namespace

void checkDatabases(const RunComponents& components, RunPlan& plan) {
    if (components.patients.connection().readOnly()) {
        refuse<RunRefused>(plan, texts::kPatientsReadOnly);
    }
    if (plan.journal.updateAppointments && components.configConnection.readOnly()) {
        refuse<RunRefused>(plan, texts::kConfigReadOnly);
    }
    // A table the run may not write would stop it at its first patient, and every run
    // after it the same way.
    std::vector<std::string> problems = {badgeUpdateProblem(components.patients.connection(),
                                                            components.patients.transaction(),
                                                            "ANAGRAFICA", texts::kPatientsSide)};
    if (plan.journal.updateAppointments) {
        checkAppointmentTables(components, plan, problems);
    }
    for (const std::string& problem : problems) {
        if (!problem.empty()) {
            refuse<RunRefused>(plan, problem);
        }
    }
    // A code too wide for its column would stop the run half-way; the server's own
    // error stays as the last guard.
    const std::size_t lastCode = plan.journal.patients.size();
    plan.badgeColumns.push_back(badgeColumn(components.patients.connection(),
                                            components.patients.transaction(), "ANAGRAFICA",
                                            lastCode));
    if (plan.journal.updateAppointments) {
        for (const std::string& table : plan.journal.tableOrder) {
            plan.badgeColumns.push_back(badgeColumn(components.configConnection,
                                                    components.configTransaction, table, lastCode));
        }
    }
    for (const BadgeColumn& column : plan.badgeColumns) {
        if (!column.problem.empty()) {
            refuse<RunRefused>(plan, column.problem);
        }
    }
}

std::unordered_map<std::string, std::vector<std::string>> addedSince(
    RunPlan& plan, const std::vector<bool>& inJournal) {
    std::unordered_map<std::string, std::vector<std::string>> byCode;
    for (std::size_t place = 0; place < plan.current.size(); ++place) {
        if (!inJournal[place]) {
            const auto [id, code] = plan.current.at(place);
            plan.added.emplace_back(id);
            if (!code.isNull) {
                byCode[code.code].emplace_back(id);
            }
        }
    }
    return byCode;
}

bool holdsOriginalCode(const CurrentCode& current, const JournalPatient& patient) {
    return patient.originalNull
               ? current.isNull
               : !current.isNull && current.code == db::withoutTrailingBlanks(patient.original);
}

bool holdsNewCode(const CurrentCode& current, const JournalPatient& patient) {
    if (patient.newNull) {
        return current.isNull;
    }
    return !current.isNull && current.code == db::withoutTrailingBlanks(patient.newCode);
}

void RunPlan::requireUsable() const {
    if (!refusals.empty()) {
        std::rethrow_exception(refusals.front());
    }
}

std::vector<std::string> RunPlan::refusalMessages() const {
    std::vector<std::string> messages;
    for (const std::exception_ptr& refusal : refusals) {
        try {
            std::rethrow_exception(refusal);
        } catch (const std::exception& error) {
            messages.emplace_back(error.what());
        }
    }
    return messages;
}

namespace {

// The plan but for its steps.
RunPlan planCodes(const RunComponents& components, bool updateAppointments, RunState& state,
                  const Preparation& prepare, SnapshotListener* listener,
                  SnapshotRows snapshotRows) {
    RunPlan plan;
    plan.refusals = state.refusals;
    if (!plan.refusals.empty()) {
        return plan;
    }
    db::DataSet& patients = components.patients;
    patients.first();
    // A list read from another database, or read only in part, would carry codes
    // into the wrong tables.
    if (updateAppointments && !components.tables.belongsTo(components.configConnection)) {
        refuse<AppointmentUpdateError>(plan, texts::kTablesNotFromOpenDatabase);
        return plan;
    }
    if (!state.journal && patients.eof()) {
        plan.nothingToDo = true;
        return plan;
    }
    if (state.journal) {
        plan.journal = std::move(*state.journal);
        state.journal.reset();
        if (!planResumed(components, updateAppointments, plan)) {
            return plan;
        }
    } else {
        planFresh(components, updateAppointments, plan, prepare, listener, snapshotRows);
        if (!plan.refusals.empty() && !plan.ownership && updateAppointments) {
            return plan;  // the tables could not be read
        }
        refuseHalfConverted(plan);
    }
    checkDatabases(components, plan);
    return plan;
}

}  // namespace

RunPlan planRun(const RunComponents& components, bool updateAppointments, RunState& state,
                const Preparation& prepare, SnapshotListener* listener, SnapshotRows snapshotRows) {
    RunPlan plan =
        planCodes(components, updateAppointments, state, prepare, listener, snapshotRows);
    plan.steps = planSteps(plan);
    return plan;
}

std::string otherAttachmentsLine(const RunComponents& components, bool appointments) {
    // Bookings made on other workstations during the run are not in the snapshot;
    // the operator is told who is attached and decides.
    std::optional<std::string> limitedUser;
    auto attached = [&limitedUser](db::Connection& connection) {
        std::vector<OtherAttachment> found;
        if (connection.connected()) {
            try {
                found = otherAttachments(connection);
                if (!limitedUser) {
                    limitedUser = userSeeingOnlyItsOwn(connection);
                }
            } catch (const db::DatabaseError&) {
                // A server without monitoring tables: nothing to name.
            }
        }
        return found;
    };
    const std::vector<OtherAttachment> patients = attached(components.patients.connection());
    // Without the appointment update nothing of the configuration is reserved, and
    // nothing there can wait on the run.
    std::vector<OtherAttachment> config;
    if (appointments) {
        config = attached(components.configConnection);
    } else if (components.configConnection.connected()) {
        try {
            config = otherAttachments(components.configConnection);
        } catch (const db::DatabaseError&) {
        }
    }
    std::string line = otherAttachmentsWarning(patients, config, appointments);
    if (limitedUser) {
        // Writes of other users that wait on the run are out of its sight, and would
        // land at its end with a code from before it.
        line += (line.empty() ? "" : "\n") + texts::otherUsersUnseen(*limitedUser);
    }
    return line;
}

}  // namespace renumbering
