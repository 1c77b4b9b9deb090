/*
 * Runs connections, transactions, statements and data sets against real databases to pin down how
 * they depend on each other. A statement or transaction needs an open connection, while opening a
 * data set connects and starts its transaction by itself. Closing or destroying the connection
 * closes what hangs on it and commits pending work. Results are often read back through queryRows
 * with a database path, which uses a separate attachment and so sees committed data only; given a
 * connection, it reads through that one. A NotificationLog records the connect and disconnect
 * events in order.
 */
#include "database/connection.h"

#include <gtest/gtest.h>

#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

namespace {

using testing_support::makeConnection;
using testing_support::NotificationLog;
using testing_support::queryRows;
using testing_support::TempDir;

// An action that throws nothing gives "no error", so a comparison with an expected message fails
// instead of passing silently. Exceptions of other types are not caught and fail the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "no error";
}

class ConnectionTest : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from new databases and may change rows freely.
    // The last argument is the dialect: the first database has dialect 3 and three rows, the
    // second dialect 1 and an empty table.
    void SetUp() override {
        dialect3_ = testing_support::createDatabase(
                        dir_.file("d3.fdb"),
                        "create table T (ID integer not null primary key, BADGE varchar(10));"
                        "insert into T values (1, 'a'); insert into T values (2, 'b');"
                        "insert into T values (3, 'c');",
                        3)
                        .string();
        dialect1_ = testing_support::createDatabase(
                        dir_.file("d1.fdb"), "create table T (ID integer, BADGE varchar(10));", 1)
                        .string();
    }

    TempDir dir_;
    std::string dialect3_;
    std::string dialect1_;
};

TEST_F(ConnectionTest, NotificationsComeOncePerRealChangeAndNeverOnNoOpsOrFailures) {
    auto connection = makeConnection(dialect3_);
    NotificationLog log;
    log.watch(*connection, "db");

    // The connection is still closed here, so this call must leave no event. Of the calls up to
    // the comparison, just the first setConnected(true) and the first setConnected(false) after it
    // change the state.
    connection->setConnected(false);
    connection->setConnected(true);
    connection->setConnected(true);
    // A different name is refused while open, and the refusal must not close the connection: the
    // only disconnect logged is the one asked for below.
    EXPECT_THROW(connection->setDatabaseName(dialect1_), db::DatabaseError);
    connection->setDatabaseName(dialect3_);  // the value it holds: allowed while open
    connection->setConnected(false);
    connection->setConnected(false);
    EXPECT_EQ(log.events, (std::vector<std::string>{"db:connect", "db:disconnect"}));

    // With the connection closed the name can be changed without checking that the file exists;
    // the error comes on connecting.
    connection->setDatabaseName(dir_.file("missing.fdb").string());
    const std::string message = errorOf([&] { connection->setConnected(true); });
    EXPECT_NE(message.find("missing.fdb"), std::string::npos) << message;
    EXPECT_FALSE(connection->connected());

    connection->setDatabaseName("");
    EXPECT_EQ(errorOf([&] { connection->setConnected(true); }), "Database name is missing");
    EXPECT_FALSE(connection->connected());
    // Still the two events from before: neither failed attempt added one.
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(ConnectionTest, DialectInUseIsLoweredByTheDatabaseAndNeverRaisedAgain) {
    // Asks for dialect 3. The dialect in use goes 3, then 1 with the dialect 1 database, and stays
    // 1 when the dialect 3 database is opened again, although databaseDialect() then reports 3.
    auto config = makeConnection(dialect3_, 3);
    config->setConnected(true);
    EXPECT_EQ(config->databaseDialect(), 3);
    EXPECT_EQ(config->dialectInUse(), 3);
    config->setConnected(false);

    config->setDatabaseName(dialect1_);
    config->setConnected(true);
    EXPECT_EQ(config->databaseDialect(), 1);
    EXPECT_EQ(config->dialectInUse(), 1);
    config->setConnected(false);

    config->setDatabaseName(dialect3_);
    config->setConnected(true);
    EXPECT_EQ(config->databaseDialect(), 3);
    EXPECT_EQ(config->dialectInUse(), 1);
    // Dialect 1 reads a double-quoted text as a string, dialect 3 as a name.
    EXPECT_EQ(queryRows(*config, "select \"x\" from RDB$DATABASE"), std::vector<std::string>{"x"});

    // Here the request is the lower one: dialect 1 against a dialect 3 database stays 1, so the
    // quoted text is still read as a string.
    auto patients = makeConnection(dialect3_, 1);
    patients->setConnected(true);
    EXPECT_EQ(patients->dialectInUse(), 1);
    EXPECT_EQ(queryRows(*patients, "select \"y\" from RDB$DATABASE"),
              std::vector<std::string>{"y"});
}

TEST_F(ConnectionTest, StatementNeedsAnOpenConnectionAndAnActiveTransactionAndStartsNeither) {
    auto connection = makeConnection(dialect3_);
    db::Transaction transaction(*connection);
    db::SqlStatement statement(*connection, transaction);
    statement.setText("update T set BADGE = :NEW where BADGE = :OLD");

    // Both the connection and the transaction are missing at this point, and the closed database
    // is the one reported. Once it is open, the same call reports the transaction instead.
    EXPECT_EQ(errorOf([&] { statement.execute(); }), "Cannot perform operation -- DB is not open");
    EXPECT_EQ(errorOf([&] { transaction.start(); }), "Cannot perform operation -- DB is not open");
    connection->setConnected(true);
    EXPECT_EQ(errorOf([&] { statement.execute(); }), "Transaction is not active");
    EXPECT_EQ(errorOf([&] { transaction.commitRetaining(); }), "Transaction is not active");
    EXPECT_FALSE(transaction.active());

    transaction.start();
    // Names are listed in the order they appear in the text, without the colon, and can be asked
    // for before any execute.
    EXPECT_EQ(statement.parameterNames(), (std::vector<std::string>{"NEW", "OLD"}));
    // Parameter names match regardless of case: "new" fills :NEW, as the row changed to "z" shows
    // at the end.
    statement.setParameter("new", db::SqlValue::text("z"));
    statement.setParameter("OLD", db::SqlValue::text("a"));
    statement.execute();
    EXPECT_TRUE(statement.prepared());
    // Setting a text drops the prepared state even when the text is the same as before.
    statement.setText(statement.text());
    EXPECT_FALSE(statement.prepared());
    EXPECT_THROW(statement.setParameter("MISSING", db::SqlValue::null()), db::DatabaseError);
    // Makes the update permanent, so the separate attachment below sees "z", while the transaction
    // stays active for further work.
    transaction.commitRetaining();
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(queryRows(dialect3_, "select BADGE from T order by ID"),
              (std::vector<std::string>{"z", "b", "c"}));
}

TEST_F(ConnectionTest, CommitWithRetainingKeepsTheOpenCursorGoing) {
    auto connection = makeConnection(dialect3_);
    db::Transaction transaction(*connection);
    db::DataSet rows("rows", *connection, transaction);
    rows.setSelectSql("select ID, BADGE from T order by ID");
    // On post, :BADGE takes the edited value and :OLD_ID the ID of the current row, so each post
    // updates one row.
    rows.setModifySql("update T set BADGE = :BADGE where ID = :OLD_ID");
    // Commits inside post(), while the select's cursor is still open. A full commit would close
    // that cursor and the loop could not go on to the next row.
    rows.afterPost = [&](db::DataSet&) { transaction.commitRetaining(); };
    rows.open();

    std::vector<std::string> seen;
    for (rows.first(); !rows.eof(); rows.next()) {
        seen.push_back(rows.fieldAsText("ID"));
        rows.edit();
        rows.setFieldText("BADGE", "n" + rows.fieldAsText("ID"));
        rows.post();
        // Committed and visible to another attachment before the next row is read.
        EXPECT_EQ(queryRows(dialect3_, "select BADGE from T where ID = " + seen.back()),
                  std::vector<std::string>{"n" + seen.back()});
    }
    // Each ID once and in order: the commits neither ended the loop early nor made it start over.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    // Going back to the first row shows the value that was posted, not the "a" read at opening.
    rows.first();
    EXPECT_EQ(rows.fieldAsText("BADGE"), "n1");
}

TEST_F(ConnectionTest, RollbackWithRetainingUndoesOnlyTheLastStepAndKeepsTheCursorGoing) {
    auto connection = makeConnection(dialect3_);
    db::Transaction transaction(*connection);
    connection->setConnected(true);
    EXPECT_EQ(errorOf([&] { transaction.rollbackRetaining(); }), "Transaction is not active");

    db::DataSet rows("rows", *connection, transaction);
    rows.setSelectSql("select ID, BADGE from T order by ID");
    rows.setModifySql("update T set BADGE = :BADGE where ID = :OLD_ID");
    rows.open();
    std::vector<std::string> seen;
    for (rows.first(); !rows.eof(); rows.next()) {
        seen.push_back(rows.fieldAsText("ID"));
        rows.edit();
        rows.setFieldText("BADGE", "n" + seen.back());
        rows.post();
        // Row 2's change is undone; rows 1 and 3 are kept.
        if (seen.back() == "2") {
            // The rollback reaches back to the last retaining commit, made after row 1. So "n1"
            // stays, "n2" returns to "b", and "n3" is posted and committed afterwards in the same
            // transaction.
            transaction.rollbackRetaining();
        } else {
            transaction.commitRetaining();
        }
        EXPECT_TRUE(transaction.active());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
    // The same rows are read through this connection and then through a separate attachment, so
    // the outcome is committed and not just visible from within.
    EXPECT_EQ(queryRows(*connection, "select BADGE from T order by ID"),
              (std::vector<std::string>{"n1", "b", "n3"}));
    EXPECT_EQ(queryRows(dialect3_, "select BADGE from T order by ID"),
              (std::vector<std::string>{"n1", "b", "n3"}));
}

TEST_F(ConnectionTest, ReadOnlyTransactionReadsAndRefusesEveryWrite) {
    auto connection = makeConnection(dialect3_);
    connection->setConnected(true);
    db::Transaction transaction(*connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    db::SqlStatement statement(*connection, transaction);
    statement.setText("select BADGE from T where ID = 2");
    statement.execute();
    ASSERT_TRUE(statement.fetch());
    EXPECT_EQ(statement.value(0).asText(), "b");
    // Ends the select's cursor before the same statement object is given another text.
    statement.close();
    statement.setText("update T set BADGE = 'x' where ID = 2");
    // The server refuses the update when it is executed. The transaction can still be committed
    // afterwards, and the row keeps "b".
    EXPECT_EQ(errorOf([&] { statement.execute(); }),
              "attempted update during read-only transaction");
    transaction.commit();
    EXPECT_EQ(queryRows(dialect3_, "select BADGE from T where ID = 2"),
              std::vector<std::string>{"b"});
}

TEST_F(ConnectionTest, DisconnectClosesDataSetsAndCommitsTheTransactionInFull) {
    NotificationLog log;  // outlives the connection, which reports its closing to it
    auto connection = makeConnection(dialect3_);
    log.watch(*connection, "db");
    db::Transaction transaction(*connection);
    db::DataSet rows("rows", *connection, transaction);
    rows.setSelectSql("select ID, BADGE from T order by ID");
    rows.setModifySql("update T set BADGE = :BADGE where ID = :OLD_ID");
    rows.open();  // connects and starts the transaction
    EXPECT_TRUE(connection->connected());
    EXPECT_TRUE(transaction.active());
    // Opening leaves the data set on its first row, so this edits ID 1, the row queried after the
    // disconnect.
    rows.edit();
    rows.setFieldText("BADGE", "kept");
    rows.post();  // not committed yet

    // The data set and the transaction are still open here. Both must end with the connection, and
    // the posted change must be committed rather than rolled back.
    connection->setConnected(false);
    EXPECT_FALSE(rows.active());
    EXPECT_FALSE(transaction.active());
    EXPECT_EQ(log.events, (std::vector<std::string>{"db:connect", "db:disconnect"}));
    EXPECT_EQ(queryRows(dialect3_, "select BADGE from T where ID = 1"),
              std::vector<std::string>{"kept"});

    rows.open();  // prepares afresh and starts a new transaction
    EXPECT_TRUE(transaction.active());
    EXPECT_EQ(rows.fieldAsText("BADGE"), "kept");
}

TEST_F(ConnectionTest, DestroyingOpenObjectsCommitsAndReportsTheDisconnectOnce) {
    NotificationLog log;
    {
        // Locals are destroyed in reverse order: statement, transaction, connection. Nothing
        // commits or disconnects explicitly, so the stored "gone" and the single disconnect event
        // come from the destructors. The log is declared outside the block because it must still
        // exist when the connection reports its closing.
        auto connection = makeConnection(dialect3_);
        log.watch(*connection, "db");
        db::Transaction transaction(*connection);
        db::SqlStatement statement(*connection, transaction);
        connection->setConnected(true);
        transaction.start();
        statement.setText("update T set BADGE = 'gone' where ID = 2");
        statement.execute();
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"db:connect", "db:disconnect"}));
    EXPECT_EQ(queryRows(dialect3_, "select BADGE from T where ID = 2"),
              std::vector<std::string>{"gone"});
}

TEST_F(ConnectionTest,
       ParametersTooLongToSendAreRefusedBeforeTheAttachAndTheConnectionStaysUsable) {
    NotificationLog log;  // outlives the connection, which reports its close
    auto connection = makeConnection(dialect3_);
    log.watch(*connection, "c");
    const std::vector<std::string> good = testing_support::testCredentials();
    // The user names alone take 3000 * 20 = 60,000 bytes, well above the 32767 named in the error.
    // The working credentials follow, so the length is the reason for the refusal.
    std::vector<std::string> lines(3000, "user_name=" + std::string(20, 'u'));
    lines.insert(lines.end(), good.begin(), good.end());
    connection->setParams(lines);
    EXPECT_NE(errorOf([&] { connection->setConnected(true); }).find("32767"), std::string::npos);
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(log.events.empty());

    // Parameters can be replaced after the refusal, and the same object then connects. The log
    // holds one event, so the failed attempt left no trace.
    connection->setParams(good);
    connection->setConnected(true);
    EXPECT_TRUE(connection->connected());
    EXPECT_EQ(log.events, std::vector<std::string>{"c:connect"});
}

TEST_F(ConnectionTest, ServerErrorsCarryTheirCodesAndTheJoinedMessage) {
    auto connection = makeConnection(dialect3_);
    connection->setConnected(true);
    db::Transaction transaction(*connection);
    transaction.start();
    db::SqlStatement statement(*connection, transaction);
    statement.setText("select * from NO_SUCH_TABLE");
    try {
        statement.execute();
        // FAIL returns from the test at once, so the check after the try block runs only when an
        // error was caught.
        FAIL() << "a missing table was accepted";
    } catch (const db::DatabaseError& error) {
        EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Server);
        EXPECT_EQ(error.sqlCode(), -204);
        // errorCode() gives the general code, while the more specific one for the unknown table is
        // found by searching the status codes with hasStatusCode().
        EXPECT_EQ(error.errorCode(), isc_dsql_error);
        EXPECT_TRUE(error.hasStatusCode(isc_dsql_relation_err));
        EXPECT_EQ(std::string(error.what()),
                  "Dynamic SQL Error\r\nSQL error code = -204\r\nTable unknown\r\n"
                  "NO_SUCH_TABLE\r\nAt line 1, column 15");
    }
    // A statement whose execution failed this way must not count as prepared.
    EXPECT_FALSE(statement.prepared());
}

}  // namespace
