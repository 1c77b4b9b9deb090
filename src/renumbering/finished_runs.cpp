/*
 * Records finished runs in a database table and works out from them which conversions still stand.
 * Writing happens in the caller's transaction, so a row is kept or rolled back with the rest of
 * that work, while reading opens a read-only transaction of its own. Each function that touches
 * the table asks tableExists first, and a missing table counts as no history. The order given by
 * SEQ carries through readFinishedRuns into standingConversions, which needs an undo to come after
 * its conversion.
 */
#include "renumbering/finished_runs.h"

#include <algorithm>

#include "database/connection.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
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
                   "  STARTED_AT varchar(19) not null\n"
                   ")");
    try {
        create.execute();
    } catch (const db::DatabaseError&) {
        // Only this statement is undone; the transaction goes on without the table.
    }
}

void addFinishedRun(db::Connection& connection, db::Transaction& transaction,
                    const FinishedRun& run) {
    if (!tableExists(connection, transaction, kFinishedTable)) {
        return;
    }
    db::SqlStatement insert(connection, transaction);
    insert.setNamedParameters(false);
    const std::string table = kFinishedTable;
    // RDB$DATABASE holds exactly one row, so the select yields one new row, or none when RUN_ID is
    // already there. An empty table gives SEQ 0 + 1 = 1.
    insert.setText("insert into " + table +
                   " (SEQ, RUN_ID, UNDOES, STARTED_AT) select (select coalesce(max(SEQ), 0) + 1 "
                   "from " +
                   table + "), ?, ?, ? from RDB$DATABASE where not exists (select 1 from " + table +
                   " where RUN_ID = ?)");
    insert.setParameter(std::size_t{0}, db::SqlValue::text(run.runId));
    // Null marks a conversion; readFinishedRuns turns it back into the empty string that
    // standingConversions tests for.
    insert.setParameter(std::size_t{1},
                        run.undoes.empty() ? db::SqlValue::null() : db::SqlValue::text(run.undoes));
    insert.setParameter(std::size_t{2}, db::SqlValue::text(run.startedAt));
    // The markers are positional, so the run id is bound a second time for the "not exists" check.
    insert.setParameter(std::size_t{3}, db::SqlValue::text(run.runId));
    try {
        insert.execute();
    } catch (const db::DatabaseError& error) {
        // Only a missing privilege is tolerated; any other failure, such as a SEQ another
        // transaction has taken, reaches the caller.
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
        db::SqlStatement select(connection, transaction);
        select.setNamedParameters(false);
        select.setText(std::string("select RUN_ID, UNDOES, STARTED_AT from ") + kFinishedTable +
                       " order by SEQ");
        select.execute();
        while (select.fetch()) {
            runs.push_back({select.value(0).asText(),
                            select.value(1).isNull ? std::string() : select.value(1).asText(),
                            select.value(2).asText()});
        }
        select.close();
    }
    // The statement's scope has ended by now, so it is closed and destroyed before its transaction
    // commits.
    transaction.commit();
    return runs;
}

std::vector<std::string> standingConversions(const std::vector<FinishedRun>& runs) {
    std::vector<std::string> standing;
    for (const FinishedRun& run : runs) {
        if (run.undoes.empty()) {
            standing.push_back(run.runId);
        } else {
            // Runs A, B, then an undo of A leave only B. An undo whose conversion is not in the
            // list changes nothing.
            std::erase(standing, run.undoes);
        }
    }
    return standing;
}

}  // namespace renumbering
