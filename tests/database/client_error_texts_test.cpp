// The texts of the errors that the data-access layer raises itself, without asking
// the server: exact, since the window shows them as they are.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

namespace {

// A connection, a transaction and a data set over table T, nothing open yet.
struct Layer {
    // Members are built in declaration order: the connection comes first because the transaction,
    // data set and statement each take it by reference. The constructor opens nothing, so a case
    // can still replace a name, a parameter or an SQL text before its first step.
    explicit Layer(const std::string& database)
        : connection(testing_support::makeConnection(database)),
          transaction(*connection),
          dataSet("IBDataSet1", *connection, transaction),
          statement(*connection, transaction) {
        dataSet.setSelectSql("select ID, K, BADGE from T order by ID");
        // The key is K, not the primary key ID. Both rows of T have K = 5, so a post from either
        // row updates two rows, which the last case relies on.
        dataSet.setModifySql("update T set BADGE = :BADGE where K = :OLD_K");
        dataSet.setRefreshSql("select ID, K, BADGE from T where ID = :ID");
        // Two named parameters, BADGE and ID, take the indexes 0 and 1. Index 2 is therefore the
        // first one out of range.
        statement.setText("update T set BADGE = :BADGE where ID = :ID");
    }
    // The order matters: starting the transaction on a closed connection is itself an error, and
    // one of the cases checks it. The data set cases don't call this; they go straight to
    // dataSet.open() and expect a later step to fail, so opening the set must bring up the
    // connection and the transaction too.
    void open() {
        connection->setConnected(true);
        transaction.start();
    }

    // Keep this order of members. Destruction runs backwards, so the statement, the data set and
    // the transaction are gone before the connection they refer to.
    std::unique_ptr<db::Connection> connection;
    db::Transaction transaction;
    db::DataSet dataSet;
    db::SqlStatement statement;
};

// One failing call and its exact text. The default for the last member does nothing, because
// calling an empty std::function would throw std::bad_function_call.
struct Case {
    const char* what;
    std::function<void(Layer&)> action;  // the last step must throw
    std::string message;
    // Checked after the error: what the failed call must have left as it was.
    std::function<void(Layer&)> after = [](Layer&) {};
};

// Every case gets a fresh Layer but they share one database file, so a case must leave the rows as
// 'a' and 'b' for those after it. Nothing here commits a change.
TEST(ClientErrorTexts, AreExactAndLeaveTheStateAsItWas) {
    testing_support::TempDir dir;
    const std::string database =
        testing_support::createDatabase(
            dir.file("texts.fdb"),
            "create table T (ID integer not null primary key, K integer, BADGE varchar(10));\n"
            "create table EMPTY_T (ID integer);\n"
            "insert into T values (1, 5, 'a');\n"
            "insert into T values (2, 5, 'b');\n")
            .string();
    // A real database, so that switching to it can be refused only because the connection is open,
    // not because the file is missing.
    const std::string other = testing_support::createDatabase(dir.file("other.fdb"), "").string();
    const std::string closed = "Cannot perform operation -- DB is not open";
    const std::string open = "Cannot perform operation -- DB is currently open";
    const std::string inactive = "Transaction is not active";
    // Messages of the data set start with the name given to its constructor; those of the
    // connection, transaction and statement carry no prefix.
    const std::string closedSet = "IBDataSet1: Cannot perform this operation on a closed dataset";
    // A refused setter must change nothing: the old name and credentials are still reported, and
    // the transaction started before the call is still active.
    auto stillOpenOn = [database](Layer& layer) {
        EXPECT_TRUE(layer.connection->connected());
        EXPECT_EQ(layer.connection->databaseName(), database);
        EXPECT_EQ(layer.connection->params(), testing_support::testCredentials());
        EXPECT_TRUE(layer.transaction.active());
    };
    // Leaves the set in edit mode on its first row, which by the order on ID is ID 1 with BADGE
    // 'a'.
    auto editing = [](Layer& layer) {
        layer.dataSet.open();
        layer.dataSet.edit();
    };
    const std::vector<Case> cases{
        // The connection.
        {"connect without a name",
         [](Layer& l) {
             // The name is cleared while the connection is still closed; once open, the setter
             // would raise a different error.
             l.connection->setDatabaseName("");
             l.connection->setConnected(true);
         },
         "Database name is missing", [](Layer& l) { EXPECT_FALSE(l.connection->connected()); }},
        {"another database name while open",
         [&](Layer& l) {
             l.open();
             l.connection->setDatabaseName(other);
         },
         open, stillOpenOn},
        {"the same parameters again while open",
         [](Layer& l) {
             l.open();
             // These are the values already in use, so the refusal depends on the connection being
             // open and not on a difference between old and new.
             l.connection->setParams(testing_support::testCredentials());
         },
         open, stillOpenOn},
        {"other parameters while open",
         [](Layer& l) {
             l.open();
             l.connection->setParams({"user_name=OTHER", "password=other"});
         },
         open, stillOpenOn},
        {"an unknown parameter line",
         [](Layer& l) {
             // The message names the key alone, role, and not its value.
             l.connection->setParams({"user_name=SYSDBA", "role=ADMIN"});
             l.connection->setConnected(true);
         },
         "Unknown connection parameter: role",
         [](Layer& l) { EXPECT_FALSE(l.connection->connected()); }},
        {"a parameter value of 256 bytes",
         [](Layer& l) {
             // Each value goes into the connection's parameter buffer behind a one-byte length, so
             // 255 is the most it can hold and 256 is the first length to fail. The text names the
             // parameter without repeating the password.
             l.connection->setParams({"password=" + std::string(256, 'p')});
             l.connection->setConnected(true);
         },
         "The connection parameter password is longer than 255 bytes"},
        {"a transaction on a closed connection", [](Layer& l) { l.transaction.start(); }, closed},
        {"the creation date of a closed connection",
         [](Layer& l) { l.connection->creationStamp(); }, closed},
        {"read-only asked of a closed connection", [](Layer& l) { l.connection->readOnly(); },
         closed},
        // The transaction.
        {"commit with retaining, not started",
         [](Layer& l) {
             // Connected first, so that the error can come only from the missing transaction. The
             // next three cases do the same.
             l.connection->setConnected(true);
             l.transaction.commitRetaining();
         },
         inactive},
        {"rollback with retaining, not started",
         [](Layer& l) {
             l.connection->setConnected(true);
             l.transaction.rollbackRetaining();
         },
         inactive},
        {"commit, not started",
         [](Layer& l) {
             l.connection->setConnected(true);
             l.transaction.commit();
         },
         inactive},
        {"rollback, not started",
         [](Layer& l) {
             l.connection->setConnected(true);
             l.transaction.rollback();
         },
         inactive},
        // Statements.
        {"a statement on a closed connection", [](Layer& l) { l.statement.execute(); }, closed},
        {"a statement outside a transaction",
         [](Layer& l) {
             // With the connection open the complaint is about the transaction. In the case
             // before, where neither is ready, the closed connection is reported first.
             l.connection->setConnected(true);
             l.statement.execute();
         },
         inactive},
        {"an unknown parameter name, in upper case",
         [](Layer& l) { l.statement.setParameter("nope", db::SqlValue::text("x")); },
         "Parameter NOPE not found"},
        {"a parameter index past the named ones",
         [](Layer& l) { l.statement.setParameter(size_t{2}, db::SqlValue::text("x")); },
         "Parameter index out of range"},
        {"a value longer than 32767 bytes",
         [](Layer& l) {
             l.open();
             // One byte over the limit of 32767. The row with ID 1 exists, so an update that got
             // through would show in the check afterwards.
             l.statement.setParameter("BADGE", db::SqlValue::text(std::string(32768, 'x')));
             l.statement.setParameter("ID", db::SqlValue::integer(1));
             l.statement.execute();
         },
         "Parameter value too long: 32768 bytes",
         [](Layer& l) {
             EXPECT_EQ(testing_support::queryRows(*l.connection, "select BADGE from T"),
                       (std::vector<std::string>{"a", "b"}));
         }},
        {"a blob id as text",
         [](Layer&) {
             // Built by hand, without a database: eight bytes, the size of a blob id, marked as
             // not null. SQL_BLOB is 520, the number that appears in the message.
             db::SqlValue blob;
             blob.type = SQL_BLOB;
             blob.isNull = false;
             blob.bytes = std::string(8, '\0');
             blob.asText();
         },
         "Un valore di tipo SQL 520 non si può leggere come testo: il programma non conosce "
         "questo tipo di colonna"},
        // The data set.
        {"moving a closed data set", [](Layer& l) { l.dataSet.next(); }, closedSet},
        {"the fields of a closed data set", [](Layer& l) { l.dataSet.fields(); }, closedSet},
        {"editing a closed data set", [](Layer& l) { l.dataSet.edit(); }, closedSet},
        {"editing an empty data set",
         [](Layer& l) {
             // The table exists but has no rows, so opening succeeds and the error comes from
             // edit(), which has no current row to work on.
             l.dataSet.setSelectSql("select ID from EMPTY_T");
             l.dataSet.open();
             l.dataSet.edit();
         },
         "IBDataSet1: Cannot perform this operation on an empty dataset"},
        {"an unknown field",
         [](Layer& l) {
             l.dataSet.open();
             l.dataSet.fieldValue("NOPE");
         },
         "IBDataSet1: Field 'NOPE' not found"},
        {"a field set while browsing",
         [](Layer& l) {
             l.dataSet.open();
             // BADGE is a field of the set, so the name is not at fault: the set is open but
             // edit() was not called.
             l.dataSet.setFieldText("BADGE", "x");
         },
         "IBDataSet1: Dataset not in edit or insert mode"},
        {"editing without a modify statement",
         [](Layer& l) {
             // Opening and reading still work without it. The refusal comes from edit(), before
             // the state leaves Browse.
             l.dataSet.setModifySql("");
             l.dataSet.open();
             l.dataSet.edit();
         },
         "IBDataSet1: Cannot update this dataset",
         [](Layer& l) { EXPECT_EQ(l.dataSet.state(), db::DataSet::State::Browse); }},
        {"refreshing while editing",
         [&](Layer& l) {
             // The refresh statement is in place here, so only the edit in progress stands in the
             // way.
             editing(l);
             l.dataSet.refreshCurrentRow(false);
         },
         "IBDataSet1: Cannot refresh the current row now"},
        {"refreshing without a refresh statement",
         [](Layer& l) {
             l.dataSet.setRefreshSql("");
             l.dataSet.open();
             l.dataSet.refreshCurrentRow(true);
         },
         "IBDataSet1: Cannot refresh this dataset"},
        {"a post whose key matches two rows",
         [&](Layer& l) {
             // K is 5 in both rows, so the update sent by post() changes ID 1 and ID 2, and the
             // count of 2 in the message comes from that.
             editing(l);
             l.dataSet.setFieldText("BADGE", "z");
             l.dataSet.post();
         },
         "IBDataSet1: l'aggiornamento ha modificato 2 righe invece di una: la chiave della "
         "tabella non identifica una sola riga",
         [](Layer& l) {
             // The edit is dropped; what reached the rows is the caller's to undo.
             EXPECT_EQ(l.dataSet.state(), db::DataSet::State::Browse);
             // The field shows 'a' again, not the 'z' that was set.
             EXPECT_EQ(l.dataSet.fieldAsText("BADGE"), "a");
             // Both rows hold 'z' in this transaction until it is rolled back, so the rollback has
             // to come before the query.
             l.transaction.rollback();
             EXPECT_EQ(testing_support::queryRows(*l.connection, "select BADGE from T"),
                       (std::vector<std::string>{"a", "b"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer layer(database);
        try {
            // If no error comes, the case is marked as failed and its later check is skipped,
            // since that check describes the state after a failure.
            c.action(layer);
            ADD_FAILURE() << "no error";
            continue;
        } catch (const db::DatabaseError& error) {
            EXPECT_EQ(error.what(), c.message);
            // Kind Client, code 0 and no status codes together mark an error raised without the
            // server.
            EXPECT_EQ(error.kind(), db::DatabaseError::Kind::Client);
            EXPECT_EQ(error.errorCode(), 0);
            EXPECT_TRUE(error.statusCodes().empty());
        }
        // Runs once the exception has been handled, on the same layer, so it sees exactly what the
        // failed call left behind.
        c.after(layer);
    }
}

}  // namespace
