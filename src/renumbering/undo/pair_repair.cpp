/*
 * Carries one finished run over to the database of a pair that lacks it, using the data kept for
 * undoing the conversion. repairPair reserves the tables, has findLackedRun settle which run is
 * missing, plans the changes into a PairRepair and, when asked, writes them together with the
 * run's record. Planning fills the lists that writing and repairText read, so the order is fixed.
 * Reasons to refuse are collected in the PairRepair and the first is thrown before anything is
 * written; single appointment rows that no longer match are listed and left alone instead.
 */
#include "renumbering/undo/pair_repair.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "renumbering/planning/appointment_statements.h"
#include "renumbering/planning/run_plan.h"
#include "renumbering/planning/table_reservation.h"
#include "renumbering/records/pair_comparison.h"
#include "renumbering/records/run_row.h"
#include "renumbering/records/run_state.h"
#include "renumbering/settings/appointment_tables.h"
#include "renumbering/undo/undo_rows.h"
#include "renumbering/vocabulary/hex_text.h"
#include "texts/operator_texts.h"
#include "texts/pair_texts.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

// Enough to act on; the refusal counts the rest.
constexpr std::size_t kListed = 20;

// Stores the refusal without throwing it, so a planning step can go on and add others. The caller
// has to look at repair.refusals before it uses the plan.
template <typename Error = RunRefused>
void refuse(PairRepair& repair, const std::string& message) {
    repair.refusals.push_back(std::make_exception_ptr(Error(message)));
}

// A run with a non-empty undoes is an undo, and is described by the conversion it took back rather
// than by its own id.
std::string lackedText(const FinishedRun& run) {
    const std::string where = texts::whereAndWhen(run.startedAt, run.hostName, run.osUser);
    return run.undoes.empty() ? texts::lackedConversion(run.runId, where)
                              : texts::lackedUndo(run.undoes, where);
}

bool holds(const FinishedSide& side, const std::string& runId) {
    return std::any_of(side.runs.begin(), side.runs.end(),
                       [&](const FinishedRun& run) { return run.runId == runId; });
}

// An undo's codes are its conversion's the other way round.
JournalPatient reversed(const JournalPatient& converted) {
    // A conversion from 12 to 500 becomes a change from 500 to 12. A patient who had no code
    // before the conversion gets newNull, so that writePatients puts NULL back instead of an empty
    // text.
    JournalPatient patient;
    patient.id = converted.id;
    patient.original = converted.newCode;
    patient.newNull = converted.originalNull;
    patient.newCode = converted.original;
    return patient;
}

db::Connection& repairedConnection(const RunComponents& components, RepairedSide side) {
    return side == RepairedSide::Config ? components.configConnection
                                        : components.patients.connection();
}

// The run that the side lacks must be the first it lacks, the one this file is of,
// and the side must keep nothing that came after it on the other side.
bool findLackedRun(const RunComponents& components, const UndoData& data, PairRepair& repair) {
    const bool config = repair.side == RepairedSide::Config;
    RunState state = readRunState(components, data.journal.updateAppointments, false);
    // The state reader reports the very difference between the databases that is to be repaired,
    // so PairDiffers is passed over here. Any other refusal still stops the repair.
    for (const std::exception_ptr& refusal : state.refusals) {
        try {
            std::rethrow_exception(refusal);
        } catch (const PairDiffers&) {
            // What the repair is for.
        } catch (...) {
            repair.refusals.push_back(std::current_exception());
        }
    }
    if (!repair.refusals.empty()) {
        return false;
    }
    // A journal means that a run was interrupted and is still open; it has to be settled before a
    // finished run can be carried over.
    if (state.journal) {
        refuse(repair, texts::repairWhileRunInterrupted(whereAndWhen(*state.patientsRecord)));
        return false;
    }
    const UnmatchedRun::Lacking lacking =
        config ? UnmatchedRun::Lacking::Config : UnmatchedRun::Lacking::Patients;
    // The first lacking run in the list is taken, not the one the file belongs to. Whether the
    // file fits is checked below, so that a later run is not carried over ahead of an earlier one.
    const auto first =
        std::find_if(state.unmatchedRuns.begin(), state.unmatchedRuns.end(),
                     [&](const UnmatchedRun& unmatched) { return unmatched.lacking == lacking; });
    if (first == state.unmatchedRuns.end()) {
        refuse(repair,
               texts::repairNothingLacking(repair.database, config ? texts::kRepairPatientsOption
                                                                   : texts::kRepairConfigOption));
        return false;
    }
    repair.run = first->run;
    repair.lacked = lackedText(first->run);
    // The conversion's id is compared, not the run's own, because the same file serves for the
    // conversion and for its undo.
    if (first->conversionId != data.journal.runId) {
        refuse(repair,
               texts::repairOtherReportFirst(repair.database, repair.lacked, first->conversionId));
        return false;
    }
    const PairFinishedRuns finished = readPairFinishedRuns(components);
    const FinishedSide& whole = config ? finished.patients : finished.config;
    const FinishedSide& part = config ? finished.config : finished.patients;
    // The flag is set after the check, so the lacked run itself is not tested. If the whole side
    // has A, B, C and the other has A and C, B is refused because C was already made there without
    // it; if the other has only A, B can be carried over.
    bool after = false;
    for (const FinishedRun& run : whole.runs) {
        if (after && holds(part, run.runId)) {
            refuse(repair, texts::repairOutOfOrder(repair.database, repair.lacked));
            return false;
        }
        after = after || run.runId == repair.run.runId;
    }
    return true;
}

std::string codeShown(const CurrentCode& code) {
    return code.isNull ? "NULL" : code.code;
}

// The register must be the one the conversion renumbered: the same patients, each
// with the code it had before the run carried here.
void planPatients(const RunComponents& components, PairRepair& repair,
                  const std::vector<JournalPatient>& patients) {
    // Each patient of the run must be present with the code the run started from, and no other
    // patient may be there. A single difference refuses the whole repair, but the loops run to the
    // end so that the message can give the full count.
    const CurrentCodes current = readCurrentCodes(components.patients);
    std::vector<std::string> differences;
    std::unordered_set<std::string> ids;
    for (const JournalPatient& patient : patients) {
        ids.insert(patient.id);
        const std::optional<CurrentCode> found = current.find(patient.id);
        if (!found) {
            differences.push_back(texts::registerMissing(patient.id));
        } else if (holdsOriginalCode(*found, patient)) {
            repair.patients.push_back(patient);
        } else {
            differences.push_back(texts::registerChanged(
                patient.id, codeShown(*found), patient.originalNull ? "NULL" : patient.original));
        }
    }
    std::vector<std::string> added;
    for (const auto& [id, code] : current) {
        if (ids.count(std::string(id)) == 0) {
            added.emplace_back(id);
        }
    }
    // Shorter ids come first, which puts numbers without leading zeros in numeric order: 9 before
    // 10, where a plain text comparison would turn them round.
    std::sort(added.begin(), added.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const std::string& id : added) {
        differences.push_back(texts::registerAdded(id, codeShown(*current.find(id))));
    }
    if (!differences.empty()) {
        refuse(repair, texts::registerDiffers(
                           repair.run.undoes.empty() ? repair.run.runId : repair.run.undoes,
                           texts::joined(differences, kListed), differences.size()));
    }
}

// A row of an appointment table as it is now.
struct TableRow {
    // The raw bytes of RDB$DB_KEY, by which the row is updated later; they are turned into hex
    // only for display.
    std::string recordKey;
    db::SqlValue badge;
    std::string shown;  // its primary key, or its record key, for the operator
};

// Quoting keeps the column name exactly as stored, letter case included. A quote inside the name
// is doubled, so a"b becomes "a""b".
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// The blank after each hex text marks where a value ends, so the keys ("1", "23") and ("12", "3")
// stay different although their characters run together the same way.
std::string rowIdentity(const std::vector<std::string>& values) {
    std::string identity;
    for (const std::string& value : values) {
        identity += hexText(value) + " ";
    }
    return identity;
}

std::string keyShown(const std::vector<std::string>& columns,
                     const std::vector<std::string>& values, const std::string& recordKey) {
    if (columns.empty()) {
        return "RDB$DB_KEY " + hexText(recordKey);
    }
    std::string shown;
    for (std::size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        shown += (i == 0 ? "" : ", ") + columns[i] + " " + values[i];
    }
    return shown;
}

// The table's rows by primary key (by record key when the file has none and the
// database is the file the conversion ran on).
std::unordered_map<std::string, TableRow> readTable(const RunComponents& components,
                                                    const UndoTable& table) {
    // The column order matters to the fetch loop: the record key is 0, the badge 1, and the
    // primary key columns follow from 2. The table name goes in unquoted because planTables has
    // let through only names that existingTables accepts.
    std::string sql = "select RDB$DB_KEY, BADGE";
    for (const std::string& column : table.primaryKeyColumns) {
        sql += ", " + quotedName(column);
    }
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    select.setText(sql + " from " + table.name);
    select.execute();
    std::unordered_map<std::string, TableRow> rows;
    std::vector<std::string> values(table.primaryKeyColumns.size());
    while (select.fetch()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = select.value(i + 2).asText();
        }
        const std::string recordKey = select.value(0).bytes;
        // The map key must be built just as the identity function in planTable builds it, or no
        // row of the file would be found again.
        rows.emplace(values.empty() ? recordKey : rowIdentity(values),
                     TableRow{recordKey, select.value(1),
                              keyShown(table.primaryKeyColumns, values, recordKey)});
    }
    select.close();
    return rows;
}

bool listed(const AgendaTables& tables, const std::string& table) {
    return std::any_of(tables.names().begin(), tables.names().end(),
                       [&](const std::string& name) { return db::sameSqlName(name, table); });
}

// A NULL badge has no key. Trailing blanks are dropped first, so a padded column value compares
// equal to the bare code.
std::optional<std::string> badgeKey(const AppointmentOwnership::TableRows& shape,
                                    const db::SqlValue& badge) {
    if (badge.isNull) {
        return std::nullopt;
    }
    return AppointmentOwnership::codeKey(shape, db::withoutTrailingBlanks(badge.asText()));
}

void planTable(const RunComponents& components, const UndoData& data, std::size_t t,
               PairRepair& repair) {
    const UndoTable& table = data.tables[t];
    const AppointmentOwnership::TableRows& shape = data.journal.snapshot.at(table.name);
    // Record keys are good only in the database file they were read from; a database restored from
    // a backup has a new creation stamp and may number its rows differently. A table without a
    // primary key therefore needs the same stamp, while one with a key needs the same key columns
    // in the same order.
    const bool keysHold =
        components.configConnection.creationStamp() == data.journal.configDatabase.created;
    if (table.primaryKeyColumns.empty()
            ? !keysHold
            : primaryKeyColumns(components, table.name) != table.primaryKeyColumns) {
        refuse(repair, texts::repairTableWithoutKey(table.name));
        return;
    }
    const std::unordered_map<std::string, TableRow> rows = readTable(components, table);
    const auto identity = [&](const UndoRow& row) {
        return table.primaryKeyColumns.empty() ? row.recordKey : rowIdentity(row.primaryKey);
    };
    std::unordered_set<std::string> known;
    std::vector<std::string>& keys = repair.keys[t];
    // The patient field of a row is a position in repair.patients, so that list must keep the
    // order of the journal.
    for (const UndoRow& moved : table.moved) {
        const JournalPatient& patient = repair.patients[moved.patient];
        // Noted before the row is looked at, so that a row reported as changed is not reported a
        // second time as added.
        known.insert(identity(moved));
        const auto found = rows.find(identity(moved));
        if (found == rows.end()) {
            repair.leftAlone.push_back(texts::rowNotFound(
                table.name, keyShown(table.primaryKeyColumns, moved.primaryKey, moved.recordKey),
                patient.id));
            continue;
        }
        const auto code = badgeKey(shape, found->second.badge);
        // The row must still hold the code the run started from. The test of code itself is needed
        // because two empty optionals compare equal, and a NULL badge could then pass as a match.
        if (code && code == AppointmentOwnership::codeKey(shape, patient.original)) {
            // The record keys of one patient's rows are strung together and cut apart again by
            // their fixed length: three rows with keys of 8 bytes give 24 bytes.
            keys[moved.patient] += found->second.recordKey;
            ++repair.rowsPerTable[t];
        } else {
            repair.leftAlone.push_back(texts::rowChangedSince(
                table.name, found->second.shown,
                found->second.badge.isNull ? "NULL" : found->second.badge.asText(), patient.id));
        }
    }
    // Rows in the kept list are known too, so they are not taken for new ones even if they carry
    // one of the codes.
    for (const UndoRow& kept : table.kept) {
        known.insert(identity(kept));
    }
    // Any other row with a code of the conversion: booked since the copy, or changed
    // meanwhile; which patient it is for cannot be told, so it stays as it is.
    std::unordered_set<std::string> codes;
    for (const JournalPatient& patient : repair.patients) {
        // Both codes count, since a new row may have been booked under the old or the new
        // numbering. An empty code is left out, as it points to no patient.
        for (const std::string* code : {&patient.original, &patient.newCode}) {
            if (const auto key = AppointmentOwnership::codeKey(shape, *code);
                key && !code->empty()) {
                codes.insert(*key);
            }
        }
    }
    std::vector<std::string> added;
    for (const auto& [id, row] : rows) {
        const auto code = badgeKey(shape, row.badge);
        if (known.count(id) == 0 && code && codes.count(*code) != 0) {
            added.push_back(texts::rowAddedSince(table.name, row.shown, row.badge.asText()));
        }
    }
    // The rows come from an unordered map; sorting gives the operator the same list each time.
    std::sort(added.begin(), added.end());
    repair.leftAlone.insert(repair.leftAlone.end(), added.begin(), added.end());
}

void planTables(const RunComponents& components, const UndoData& data, PairRepair& repair) {
    // All tables are checked before the first is planned, so one message is kept for each table
    // that is missing from the settings or from the database.
    for (const std::string& table : data.journal.tableOrder) {
        if (!listed(components.tables, table) ||
            TableReservation::existingTables(components, {table}).empty()) {
            refuse(repair, texts::undoTableNotListed(table));
        }
    }
    if (!repair.refusals.empty()) {
        return;
    }
    // keys is indexed by table and then by patient, and planTable writes into it by position, so
    // it needs its full size first. repairText pairs tables with rowsPerTable by position, which
    // requires data.tables to follow tableOrder.
    repair.keys.assign(data.tables.size(), std::vector<std::string>(repair.patients.size()));
    repair.rowsPerTable.assign(data.tables.size(), 0);
    repair.tables = data.journal.tableOrder;
    for (std::size_t t = 0; t < data.tables.size(); ++t) {
        planTable(components, data, t, repair);
    }
}

// The repaired database gets the program's tables if it was put back from before
// them, in a transaction of its own, as a run would make them.
void createTablesIfMissing(db::Connection& connection, const char* role) {
    try {
        // Firebird lets a new table be used once its definition is committed, so this must be
        // finished before apply writes the run's record. A later rollback of the repair does not
        // remove the tables.
        db::Transaction definition(connection);
        definition.start();
        createOwnTablesIfMissing(connection, definition);
        definition.commit();
    } catch (const db::DatabaseError& error) {
        throw RunRefused(texts::runTableNotCreated(kFinishedTable, role, connection.databaseName(),
                                                   error.what()));
    }
}

void writePatients(const RunComponents& components, const PairRepair& repair) {
    db::SqlStatement update(components.patients.connection(), components.patients.transaction());
    update.setNamedParameters(false);
    update.setText("update ANAGRAFICA set BADGE = ? where CODICE_CLIENTE = ?");
    // Rows are found by patient id, not by code, so codes that pass from one patient to another do
    // not get mixed up: with 12 to 13 and 13 to 14, the first patient is not changed twice.
    for (const JournalPatient& patient : repair.patients) {
        update.setParameter(std::size_t{0}, patient.newNull ? db::SqlValue::null()
                                                            : db::SqlValue::text(patient.newCode));
        update.setParameter(std::size_t{1}, db::SqlValue::text(patient.id));
        update.execute();
    }
}

void writeRows(const RunComponents& components, const UndoData& data, const PairRepair& repair) {
    // The record keys were read in this same transaction, under the reservation, so they still
    // mean the same rows. Patients without a row to change in a table have an empty string and are
    // skipped.
    AppointmentStatements statements(components.configConnection, components.configTransaction);
    for (std::size_t t = 0; t < data.tables.size(); ++t) {
        const std::vector<std::string>& keys = repair.keys[t];
        for (std::size_t p = 0; p < keys.size(); ++p) {
            if (keys[p].empty()) {
                continue;
            }
            const std::size_t keyLength = data.journal.snapshot.at(data.tables[t].name).keyLength;
            statements.update(data.tables[t].name, keyLength, keys[p], repair.patients[p].original,
                              repair.patients[p].newCode);
        }
    }
}

// Everything in one commit: a repair cut short leaves the database as it was.
void apply(const RunComponents& components, const UndoData& data, const PairRepair& repair) {
    const bool config = repair.side == RepairedSide::Config;
    db::Connection& connection = repairedConnection(components, repair.side);
    db::Transaction& transaction =
        config ? components.configTransaction : components.patients.transaction();
    createTablesIfMissing(connection, config ? texts::kConfigRole : texts::kPatientsRole);
    try {
        if (config) {
            writeRows(components, data, repair);
        } else {
            writePatients(components, repair);
        }
        // The record is a copy of the other side's, with the same run id, by which the two
        // databases are matched. If it cannot be added, the throw leads to the rollback below, so
        // codes are not changed without a record.
        FinishedRun finished = repair.run;
        finished.inBothDatabases = true;
        if (!addFinishedRun(connection, transaction, finished)) {
            throw RunRefused(texts::repairNotRecorded(kFinishedTable, connection.databaseName()));
        }
        // The retaining forms keep the transaction going, so the reservation object in repairPair
        // still finds it active when it ends.
        transaction.commitRetaining();
    } catch (...) {
        try {
            // This rollback is essential: the destructor of TableReservation commits an active
            // transaction, and would otherwise make a half-done repair permanent.
            transaction.rollbackRetaining();
        } catch (...) {
            // A connection that is gone has undone it already.
        }
        throw;
    }
}

}  // namespace

PairRepair repairPair(const RunComponents& components, const UndoData& data, RepairedSide side,
                      bool applyIt) {
    PairRepair repair;
    repair.side = side;
    const db::Connection& connection = repairedConnection(components, side);
    repair.database = texts::repairedDatabase(
        side == RepairedSide::Config ? texts::kConfigRole : texts::kPatientsRole,
        connection.databaseName());
    // Nobody else writes the tables between the reading and the commit; what the
    // database lacks is read once the tables are ours, so that a repair made
    // meanwhile on another workstation is seen and not made twice.
    std::vector<std::string> tables;
    // For the patients side the list stays empty, because TableReservation reserves the patients
    // table in either case.
    if (side == RepairedSide::Config) {
        tables = TableReservation::existingTables(components, data.journal.tableOrder);
    }
    const TableReservation reservation(components, tables);
    if (!findLackedRun(components, data, repair)) {
        // findLackedRun returns false only after it has stored a refusal, so there is a first one
        // to throw.
        std::rethrow_exception(repair.refusals.front());
    }
    std::vector<JournalPatient> patients(data.journal.patients.begin(),
                                         data.journal.patients.end());
    // When the lacked run is an undo, each patient is turned round in place. The positions stay
    // the same, which the rows of the file depend on.
    if (!repair.run.undoes.empty()) {
        std::transform(patients.begin(), patients.end(), patients.begin(), reversed);
    }
    if (side == RepairedSide::Config) {
        // planTables looks patients up by position, so the full list goes in before it runs.
        // planPatients instead adds each patient itself after checking the current code.
        repair.patients = std::move(patients);
        planTables(components, data, repair);
    } else {
        planPatients(components, repair, patients);
    }
    if (!repair.refusals.empty()) {
        std::rethrow_exception(repair.refusals.front());
    }
    if (applyIt) {
        apply(components, data, repair);
    }
    return repair;
}

// The same plan serves for the check and for the finished repair; applied only chooses the heading
// and the closing text. On the patients side no tables were planned, so the loop over them adds
// nothing.
std::string repairText(const PairRepair& repair, bool applied) {
    std::string text = applied ? texts::repairDoneHeading(repair.lacked, repair.database)
                               : texts::repairCheckHeading(repair.lacked, repair.database);
    if (repair.side == RepairedSide::Patients) {
        text += texts::repairPatients(repair.patients.size());
    }
    for (std::size_t t = 0; t < repair.tables.size(); ++t) {
        text += texts::repairRows(repair.tables[t], repair.rowsPerTable[t]);
    }
    if (!repair.leftAlone.empty()) {
        text += texts::kRepairLeftAlone;
        for (const std::string& line : repair.leftAlone) {
            text += line;
        }
    }
    return text + (applied ? texts::kRepairRecorded : texts::kRepairWouldStart);
}

}  // namespace renumbering
