/*
 * Keeps one row for each finished run in a table of the database and works out from those rows
 * which conversions still stand. Tables may have been made with fewer columns, so the writing and
 * reading functions first ask the catalogue which columns exist and build their statements to fit.
 * Creating the table and adding a row happen in the caller's transaction, while adding columns and
 * reading use transactions of their own. Rows are ordered by SEQ, and standingConversions depends
 * on that order.
 */
#include "renumbering/records/finished_runs.h"

#include <algorithm>

#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"

namespace renumbering {

namespace {

constexpr short kCharsetOctets = 1;
// The declared length in bytes of HOST_NAME and OS_USER; a longer value is cut to it before it is
// sent.
constexpr std::size_t kShortBytes = 255;

// The columns added after the table's first version, as they are declared: a table
// made by that version gets them when a run next records itself.
struct AddedColumn {
    const char* name;
    const char* type;
};
// The order matters: hasWhereColumns looks at the first kWhereColumns entries, so another column
// belongs after them. The types repeat those in createFinishedTableIfMissing, so that a new table
// and an extended one end up alike.
constexpr AddedColumn kAddedColumns[] = {
    {"HOST_NAME", "varchar(255) character set OCTETS"},
    {"OS_USER", "varchar(255) character set OCTETS"},
    {"PAIRED", "smallint"},
    {kUndoDigestColumn, "char(64)"},
};
// Of those, the ones that say where a run began and whether its pair keeps it.
constexpr std::size_t kWhereColumns = 3;

std::vector<std::string> columnsOf(db::Connection& connection, db::Transaction& transaction,
                                   const std::string& table) {
    return catalogueNames(
        connection, transaction,
        "select RDB$FIELD_NAME from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ?", table);
}

// The comparison is exact, so names must come from the catalogue without padding blanks and be
// written here in upper case.
bool hasColumn(const std::vector<std::string>& columns, const char* name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

// All three or none: each column is added in its own transaction, so a table may have gained only
// some of them. Such a table is then written and read as if it had none of the three.
bool hasWhereColumns(const std::vector<std::string>& columns) {
    return std::all_of(std::begin(kAddedColumns), std::begin(kAddedColumns) + kWhereColumns,
                       [&](const AddedColumn& added) { return hasColumn(columns, added.name); });
}

// An empty text is stored as NULL; readFinishedSide turns the NULL back into "".
db::SqlValue textOrNull(const std::string& text) {
    return text.empty() ? db::SqlValue::null() : db::SqlValue::text(text);
}

// Marked as OCTETS, the text is stored byte for byte, without conversion from the connection's
// character set, whatever encoding the host or user name has.
db::SqlValue bytesValue(const std::string& text) {
    db::SqlValue value = db::SqlValue::text(text.substr(0, kShortBytes));
    value.subType = kCharsetOctets;
    return value;
}

}  // namespace

// A table that is already there is left as it is, whatever its columns; addMissingFinishedColumns
// is what extends it.
void createFinishedTableIfMissing(db::Connection& connection, db::Transaction& transaction) {
    if (tableExists(connection, transaction, kFinishedTable)) {
        return;
    }
    db::SqlStatement create(connection, transaction);
    create.setNamedParameters(false);
    const std::string table = kFinishedTable;
    // SEQ keeps the order of the runs: two can finish within one second.
    create.setText("create table " + table +
                   " (\n"
                   "  SEQ integer not null primary key,\n"
                   "  RUN_ID varchar(32) not null unique,\n"
                   "  UNDOES varchar(32),\n"
                   "  STARTED_AT varchar(19) not null,\n"
                   "  HOST_NAME varchar(255) character set OCTETS,\n"
                   "  OS_USER varchar(255) character set OCTETS,\n"
                   "  PAIRED smallint,\n"
                   "  UNDO_SHA256 char(64)\n"
                   ")");
    try {
        create.execute();
    } catch (const db::DatabaseError&) {
        // Only this statement is undone; the transaction goes on without the table.
    }
}

void addMissingFinishedColumns(db::Connection& connection) {
    const std::string table = kFinishedTable;
    // Points into the constant array above, so the entries outlive the look that collects them.
    std::vector<const AddedColumn*> missing;
    {
        db::Transaction look(connection, db::Transaction::Access::ReadOnly);
        look.start();
        if (tableExists(connection, look, kFinishedTable)) {
            const std::vector<std::string> columns = columnsOf(connection, look, table);
            for (const AddedColumn& added : kAddedColumns) {
                if (!hasColumn(columns, added.name)) {
                    missing.push_back(&added);
                }
            }
        }
        // The look ends before the first alteration, so that this function's own reading
        // transaction is not still open on the table while it is being changed.
        look.commit();
    }
    // A refused column does not stop the next. A table lacking OS_USER, PAIRED and the digest gets
    // three separate attempts, and keeps whichever succeed.
    for (const AddedColumn* added : missing) {
        // Each in a transaction of its own: the server may refuse a change of the
        // table only at the commit, and nothing of it stays then.
        db::Transaction definition(connection);
        try {
            definition.start();
            db::SqlStatement alter(connection, definition);
            alter.setNamedParameters(false);
            alter.setText("alter table " + table + " add " + added->name + " " + added->type);
            alter.execute();
            definition.commit();
        } catch (const db::DatabaseError&) {
            // Not the owner: the rows keep what the table has room for.
            if (definition.active()) {
                try {
                    definition.rollback();
                } catch (const db::DatabaseError&) {
                    // A connection that is gone has ended the transaction.
                }
            }
        }
    }
}

// The insert itself tests whether the run is recorded, so a repeated call with the same run id
// adds nothing and still returns true. False means that the table is missing or the user may not
// write it.
bool addFinishedRun(db::Connection& connection, db::Transaction& transaction,
                    const FinishedRun& run) {
    if (!tableExists(connection, transaction, kFinishedTable)) {
        return false;
    }
    const std::string table = kFinishedTable;
    const std::vector<std::string> columns = columnsOf(connection, transaction, table);
    const bool where = hasWhereColumns(columns);
    const bool withDigest = hasColumn(columns, kUndoDigestColumn);
    db::SqlStatement insert(connection, transaction);
    insert.setNamedParameters(false);
    // SEQ becomes the highest value plus one: 1 in an empty table, 6 after rows 1, 2 and 5.
    // Selecting from the one-row RDB$DATABASE yields a single new row, or none when the run id is
    // already present.
    insert.setText("insert into " + table + " (SEQ, RUN_ID, UNDOES, STARTED_AT" +
                   (where ? ", HOST_NAME, OS_USER, PAIRED" : "") +
                   (withDigest ? std::string(", ") + kUndoDigestColumn : std::string()) +
                   ") select (select coalesce(max(SEQ), 0) + 1 from " + table + "), ?, ?, ?" +
                   (where ? ", ?, ?, ?" : "") + (withDigest ? ", ?" : "") +
                   " from RDB$DATABASE where not exists (select 1 from " + table +
                   " where RUN_ID = ?)");
    // Parameters are numbered in the order of the question marks, so each optional group here must
    // follow the same condition as in the text. With all columns the last run id is parameter 7;
    // with neither group it is parameter 3.
    std::size_t at = 0;
    insert.setParameter(at++, db::SqlValue::text(run.runId));
    insert.setParameter(at++, textOrNull(run.undoes));
    insert.setParameter(at++, db::SqlValue::text(run.startedAt));
    if (where) {
        insert.setParameter(at++, bytesValue(run.hostName));
        insert.setParameter(at++, bytesValue(run.osUser));
        // Three states are kept apart: 1 for both databases, 0 for one only, NULL for unknown.
        insert.setParameter(at++, run.inBothDatabases
                                      ? db::SqlValue::integer(*run.inBothDatabases ? 1 : 0)
                                      : db::SqlValue::null());
    }
    if (withDigest) {
        insert.setParameter(at++, textOrNull(run.undoSha256));
    }
    // The run id a second time, for the "not exists" test.
    insert.setParameter(at, db::SqlValue::text(run.runId));
    try {
        insert.execute();
    } catch (const db::DatabaseError& error) {
        // Only a missing privilege is tolerated. Anything else, such as a SEQ or RUN_ID that
        // another transaction has taken meanwhile, goes to the caller, who owns the transaction.
        if (!error.hasStatusCode(isc_no_priv)) {
            throw;
        }
        return false;
    }
    return true;
}

// Both table tests and the rows come from one transaction. A missing finished table is no error:
// its flag stays false and the list stays empty.
FinishedSide readFinishedSide(db::Connection& connection) {
    FinishedSide side;
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    side.runTable = tableExists(connection, transaction, kRunTable);
    side.finishedTable = tableExists(connection, transaction, kFinishedTable);
    if (side.finishedTable) {
        const std::vector<std::string> columns =
            columnsOf(connection, transaction, std::string(kFinishedTable));
        const bool where = hasWhereColumns(columns);
        db::SqlStatement select(connection, transaction);
        select.setNamedParameters(false);
        // When the digest column is missing, a NULL of the same type takes its place, so the
        // digest is always value 3 and the optional columns always start at value 4.
        select.setText(
            std::string("select RUN_ID, UNDOES, STARTED_AT, ") +
            (hasColumn(columns, kUndoDigestColumn) ? kUndoDigestColumn : "cast(null as char(64))") +
            (where ? ", HOST_NAME, OS_USER, PAIRED" : "") + " from " + kFinishedTable +
            " order by SEQ");
        select.execute();
        while (select.fetch()) {
            // The values are given by position, in the order FinishedRun declares its members. The
            // digest column is a fixed-length char, which the server pads with blanks, hence the
            // trimming before it can be compared.
            FinishedRun run{select.value(0).asText(),
                            select.value(1).isNull ? std::string() : select.value(1).asText(),
                            select.value(2).asText(),
                            {},
                            {},
                            std::nullopt,
                            select.value(3).isNull
                                ? std::string()
                                : db::withoutTrailingBlanks(select.value(3).asText())};
            if (where) {
                run.hostName = select.value(4).asText();
                run.osUser = select.value(5).asText();
                // NULL leaves the answer unknown, which is not the same as false; any number but 0
                // reads as true.
                if (!select.value(6).isNull) {
                    run.inBothDatabases = select.value(6).asText() != "0";
                }
            }
            side.runs.push_back(std::move(run));
        }
        select.close();
    }
    transaction.commit();
    return side;
}

std::vector<FinishedRun> readFinishedRuns(db::Connection& connection) {
    return readFinishedSide(connection).runs;
}

// The runs must come oldest first, since an undo can only take off a conversion already in the
// list. For conversions A and B, an undo of B, then conversion C, the result is A, C. An undo
// naming a conversion that is not in the list changes nothing.
std::vector<std::string> standingConversions(const std::vector<FinishedRun>& runs) {
    std::vector<std::string> standing;
    for (const FinishedRun& run : runs) {
        if (run.undoes.empty()) {
            standing.push_back(run.runId);
        } else {
            std::erase(standing, run.undoes);
        }
    }
    return standing;
}

}  // namespace renumbering
