/*
 * Keeps the database's list of finished runs, from making the table to working out which
 * conversions still stand. Creating the table and adding a row happen in the caller's transaction,
 * while adding the digest column and reading the list use transactions of their own. Table and
 * column are looked up at each use, so a database without them gives no row, an empty list or an
 * empty digest instead of an error. Rows are read in SEQ order, and standingConversions() depends
 * on that order.
 */
#include "renumbering/finished_runs.h"

#include <algorithm>

#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/own_table_columns.h"
#include "renumbering/run_record.h"

namespace renumbering {

void createFinishedTableIfMissing(db::Connection& connection, db::Transaction& transaction) {
    if (tableExists(connection, transaction, kFinishedTable)) {
        return;
    }
    db::SqlStatement create(connection, transaction);
    create.setNamedParameters(false);
    // SEQ keeps the order of the runs: two can finish within one second.
    create.setText(std::string("create table ") + kFinishedTable +
                   " (\n"
                   "  SEQ integer not null primary key,\n"
                   "  RUN_ID varchar(32) not null unique,\n"
                   "  UNDOES varchar(32),\n"
                   "  STARTED_AT varchar(19) not null,\n"
                   "  UNDO_SHA256 char(64)\n"
                   ")");
    // A refused creation is not reported: addFinishedRun() and readFinishedRuns() look for the
    // table themselves and do without it.
    try {
        create.execute();
    } catch (const db::DatabaseError&) {
        // Only this statement is undone; the transaction goes on without the table.
    }
}

// Works in its own transaction so that a refusal, even one at the commit, cannot touch work the
// caller has open. The column allows null, so rows written before it existed stay valid and read
// back with an empty digest. Calling it again changes nothing.
void addUndoDigestColumnIfMissing(db::Connection& connection) {
    db::Transaction definition(connection);
    try {
        definition.start();
        if (tableExists(connection, definition, kFinishedTable) &&
            !columnExists(connection, definition, kFinishedTable, kUndoDigestColumn)) {
            db::SqlStatement alter(connection, definition);
            alter.setNamedParameters(false);
            alter.setText(std::string("alter table ") + kFinishedTable + " add " +
                          kUndoDigestColumn + " char(64)");
            alter.execute();
        }
        definition.commit();
    } catch (const db::DatabaseError&) {
        // The server may refuse the change only at the commit: nothing of it stays.
        if (definition.active()) {
            try {
                definition.rollback();
            } catch (const db::DatabaseError&) {
                // A connection that is gone has ended the transaction.
            }
        }
    }
}

namespace {

// Empty text is stored as null, and readFinishedRuns() turns null back into empty text. The
// difference matters for UNDOES, where empty means that the run is a conversion.
db::SqlValue textOrNull(const std::string& text) {
    return text.empty() ? db::SqlValue::null() : db::SqlValue::text(text);
}

}  // namespace

void addFinishedRun(db::Connection& connection, db::Transaction& transaction,
                    const FinishedRun& run) {
    if (!tableExists(connection, transaction, kFinishedTable)) {
        return;
    }
    const bool withDigest =
        columnExists(connection, transaction, kFinishedTable, kUndoDigestColumn);
    db::SqlStatement insert(connection, transaction);
    insert.setNamedParameters(false);
    // RDB$DATABASE holds exactly one row, so the select yields one row to insert, or none when the
    // run is already listed; a second call for the same run thus adds nothing. SEQ is one above
    // the highest present: 1 in an empty table, 6 after 1, 2 and 5.
    const std::string table = kFinishedTable;
    insert.setText("insert into " + table + " (SEQ, RUN_ID, UNDOES, STARTED_AT" +
                   (withDigest ? std::string(", ") + kUndoDigestColumn : std::string()) +
                   ") select (select coalesce(max(SEQ), 0) + 1 from " + table + "), ?, ?, ?" +
                   (withDigest ? ", ?" : "") +
                   " from RDB$DATABASE where not exists (select 1 from " + table +
                   " where RUN_ID = ?)");
    // The values are bound by position and must follow the question marks in the text. The run's
    // id is bound twice, first as the column's value and last for the "not exists" test: at
    // position 4 with the digest, at 3 without.
    std::size_t parameter = 0;
    insert.setParameter(parameter++, db::SqlValue::text(run.runId));
    insert.setParameter(parameter++, textOrNull(run.undoes));
    insert.setParameter(parameter++, db::SqlValue::text(run.startedAt));
    if (withDigest) {
        insert.setParameter(parameter++, textOrNull(run.undoSha256));
    }
    insert.setParameter(parameter, db::SqlValue::text(run.runId));
    try {
        insert.execute();
    } catch (const db::DatabaseError& error) {
        // Only a missing right to write the table is passed over, so that the run can finish
        // without its row. Other errors, a key conflict among them, go to the caller.
        if (!error.hasStatusCode(isc_no_priv)) {
            throw;
        }
    }
}

std::vector<FinishedRun> readFinishedRuns(db::Connection& connection) {
    std::vector<FinishedRun> runs;
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    if (tableExists(connection, transaction, kFinishedTable)) {
        const bool withDigest =
            columnExists(connection, transaction, kFinishedTable, kUndoDigestColumn);
        db::SqlStatement select(connection, transaction);
        select.setNamedParameters(false);
        // Without the digest column a typed null takes its place, so the row has four columns
        // either way and value(3) can be read in both cases.
        select.setText(std::string("select RUN_ID, UNDOES, STARTED_AT, ") +
                       (withDigest ? kUndoDigestColumn : "cast(null as char(64))") + " from " +
                       kFinishedTable + " order by SEQ");
        select.execute();
        while (select.fetch()) {
            runs.push_back({select.value(0).asText(),
                            select.value(1).isNull ? std::string() : select.value(1).asText(),
                            select.value(2).asText(),
                            select.value(3).isNull
                                ? std::string()
                                : db::withoutTrailingBlanks(select.value(3).asText())});
        }
        // The cursor is closed before the commit ends the transaction it reads in.
        select.close();
    }
    transaction.commit();
    return runs;
}

// Replays the runs in order: a conversion is put on the list and an undo takes its conversion off,
// without being listed itself. A, B, undo of B, C leaves A and C. The list must be oldest first,
// since an undo met before its conversion would remove nothing and leave it standing; an undo of
// an unlisted run has no effect.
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
