// The data-access layer against a Firebird server of its own: another client holding a
// row, a server that goes away under an open connection, and a refused login.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/row_holder.h"
#include "support/test_server.h"

namespace {

using testing::ElementsAre;
using testing_support::makeConnection;
using testing_support::NotificationLog;
using testing_support::queryRows;
using testing_support::RowHolder;
using testing_support::TestServer;

constexpr const char* kTable =
    "create table T (ID integer not null primary key, BADGE varchar(10),"
    " NOTE blob sub_type text);"
    "insert into T values (1, 'a', 'note 1'); insert into T values (2, 'b', 'note 2');"
    "insert into T values (3, 'c', 'note 3');";

// The message of a failed attach to a server that no longer listens.
constexpr const char* kServerGoneMessage =
    "Unable to complete network request to host \"127.0.0.1\".\r\n"
    "Failed to establish a connection";

std::string describe(const db::DatabaseError& error) {
    std::string text = "codes";
    for (ISC_STATUS code : error.statusCodes()) {
        text += " " + std::to_string(code);
    }
    return text + ", message \"" + error.what() + "\"";
}

std::optional<db::DatabaseError> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const db::DatabaseError& error) {
        return error;
    }
    return std::nullopt;
}

// One server for the tests that leave it running.
class ServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Started by the main thread, which outlives the suite.
        server_ = std::make_unique<TestServer>();
        url_ = server_->url(server_->createDatabase("rows.fdb", kTable));
    }
    static void TearDownTestSuite() { server_.reset(); }

    static std::unique_ptr<TestServer> server_;
    static std::string url_;
};

std::unique_ptr<TestServer> ServerTest::server_;
std::string ServerTest::url_;

TEST_F(ServerTest, UpdateOfARowAnotherClientHoldsFailsAtOnceWithTheLockConflict) {
    // The other client: an attachment of its own through the server, with an
    // uncommitted change of row 2.
    RowHolder holder(url_, "update T set BADGE = 'held' where ID = 2");
    const std::string holderNumber = holder.transactionNumber();

    struct Case {
        int dialect;
        bool throughDataSet;
    };
    for (const Case& c : {Case{1, true}, Case{1, false}, Case{3, true}, Case{3, false}}) {
        SCOPED_TRACE("dialect " + std::to_string(c.dialect) +
                     (c.throughDataSet ? ", data set post" : ", statement"));
        auto ours = makeConnection(url_, c.dialect);
        db::Transaction transaction(*ours);
        db::DataSet rows("rows", *ours, transaction);
        rows.setSelectSql("select ID, BADGE from T order by ID");
        rows.setModifySql("update T set BADGE = :BADGE where ID = :OLD_ID");
        rows.open();
        rows.next();
        ASSERT_EQ(rows.fieldAsText("ID"), "2");
        db::SqlStatement statement(*ours, transaction);
        statement.setText("update T set BADGE = 'mine' where ID = 2");

        // On a thread of its own, so that an update that waited for the row could be
        // let go (by ending the holder) instead of hanging the test.
        auto attempt = std::async(std::launch::async, [&] {
            return errorOf([&] {
                if (c.throughDataSet) {
                    rows.edit();
                    rows.setFieldText("BADGE", "mine");
                    rows.post();
                } else {
                    statement.execute();
                }
            });
        });
        if (attempt.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            holder.release();
            attempt.wait();
            FAIL() << "the update waited for the row";
        }
        const std::optional<db::DatabaseError> error = attempt.get();
        ASSERT_TRUE(error) << "the held row was updated";
        EXPECT_EQ(error->kind(), db::DatabaseError::Kind::Server);
        EXPECT_EQ(error->sqlCode(), -913);
        EXPECT_THAT(error->statusCodes(),
                    ElementsAre(isc_deadlock, isc_update_conflict, isc_concurrent_transaction))
            << describe(*error);
        EXPECT_EQ(std::string(error->what()),
                  "deadlock\r\nupdate conflicts with concurrent update\r\n"
                  "concurrent transaction number is " +
                      holderNumber);
        EXPECT_FALSE(error->isLostConnection());
        EXPECT_TRUE(ours->connected());
        EXPECT_TRUE(transaction.active());
        // A failed post drops the edit.
        EXPECT_EQ(rows.state(), db::DataSet::State::Browse);
        EXPECT_EQ(rows.fieldAsText("BADGE"), "b");
    }

    // The row was held all along, and none of our updates reached it.
    EXPECT_TRUE(holder.holding());
    holder.commit();
    EXPECT_EQ(queryRows(url_, "select BADGE from T where ID = 2"),
              std::vector<std::string>{"held"});
}

TEST_F(ServerTest, RefusedLoginLeavesTheConnectionClosedWithoutNotification) {
    auto connection = makeConnection(url_);
    connection->setParams(
        {std::string("user_name=") + testing_support::kTestUser, "password=wrong"});
    NotificationLog log;
    log.watch(*connection, "db");
    const std::optional<db::DatabaseError> error = errorOf([&] { connection->setConnected(true); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), db::DatabaseError::Kind::Server);
    EXPECT_TRUE(error->hasStatusCode(isc_login)) << describe(*error);
    // The client library's text ends with a full stop, which the layer drops.
    EXPECT_EQ(std::string(error->what()),
              "Your user name and password are not defined. Ask your database administrator "
              "to set up a Firebird login");
    EXPECT_FALSE(connection->connected());
    EXPECT_TRUE(log.events.empty());
}

// Waits until the attachment runs a statement, as the server's monitoring tables show
// it to another attachment, or until the work has ended anyway.
void waitUntilRunning(db::Connection& monitor, const std::string& attachment,
                      const std::future<std::optional<db::DatabaseError>>& work) {
    const std::string running =
        "select count(*) from MON$STATEMENTS where MON$STATE = 1 and MON$ATTACHMENT_ID = " +
        attachment;
    try {
        while (work.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            if (queryRows(monitor, running) == std::vector<std::string>{"1"}) {
                return;
            }
        }
    } catch (const db::DatabaseError& error) {
        ADD_FAILURE() << "monitoring failed: " << describe(error);
    }
}

TEST(LostConnectionTest, ServerKilledDuringAStatementClosesTheConnectionBeforeTheError) {
    TestServer server;
    const std::string url = server.url(server.createDatabase("lost.fdb", kTable));
    NotificationLog log;
    auto ours = makeConnection(url, 1);
    log.watch(*ours, "ours");
    db::Transaction transaction(*ours);
    db::DataSet rows("rows", *ours, transaction);
    rows.setSelectSql("select ID, BADGE from T order by ID");
    rows.open();  // connects, starts the transaction and fetches the first row
    const std::string attachment =
        queryRows(*ours, "select current_connection from RDB$DATABASE").at(0);
    // A second attachment, open without a transaction when the server goes.
    auto idle = makeConnection(url, 3);
    log.watch(*idle, "idle");
    idle->setConnected(true);

    db::SqlStatement statement(*ours, transaction);
    statement.setText(
        "execute block as declare i integer = 0; begin while (i < 2000000000) do i = i + 1; "
        "end");
    // The caller's side of the notification and the error, in the order they happen.
    auto work = std::async(std::launch::async, [&] {
        std::optional<db::DatabaseError> error = errorOf([&] { statement.execute(); });
        log.events.emplace_back("caught");
        return error;
    });
    waitUntilRunning(*idle, attachment, work);
    server.kill();
    const std::optional<db::DatabaseError> error = work.get();

    ASSERT_TRUE(error) << "the statement ran to its end";
    EXPECT_EQ(error->kind(), db::DatabaseError::Kind::Server);
    EXPECT_THAT(error->statusCodes(), ElementsAre(isc_net_read_err)) << describe(*error);
    EXPECT_EQ(std::string(error->what()), "Error reading data from the connection");
    EXPECT_TRUE(error->isLostConnection());
    EXPECT_EQ(log.events, (std::vector<std::string>{"ours:connect", "idle:connect",
                                                    "ours:disconnect", "caught"}));
    EXPECT_FALSE(ours->connected());
    EXPECT_FALSE(transaction.active());
    EXPECT_FALSE(rows.active());
    EXPECT_FALSE(statement.prepared());

    // Closed already: closing again does nothing, and reconnecting meets no server.
    log.events.clear();
    ours->setConnected(false);
    const std::optional<db::DatabaseError> reconnect = errorOf([&] { ours->setConnected(true); });
    ASSERT_TRUE(reconnect);
    EXPECT_THAT(reconnect->statusCodes(), ElementsAre(isc_network_error, isc_net_connect_err))
        << describe(*reconnect);
    EXPECT_EQ(std::string(reconnect->what()), kServerGoneMessage);
    EXPECT_FALSE(ours->connected());
    EXPECT_TRUE(log.events.empty());

    // Starting a transaction on the lost attachment closes it before the error too,
    // and the later disconnect then does nothing.
    db::Transaction starting(*idle);
    const std::optional<db::DatabaseError> start = errorOf([&] { starting.start(); });
    log.events.emplace_back("caught");
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->isLostConnection()) << describe(*start);
    EXPECT_FALSE(starting.active());
    EXPECT_FALSE(idle->connected());
    idle->setConnected(false);
    EXPECT_EQ(log.events, (std::vector<std::string>{"idle:disconnect", "caught"}));
}

// One attachment with an open data set, an executed statement, an active transaction
// and one not started.
struct OpenWork {
    explicit OpenWork(const std::string& url)
        : connection(makeConnection(url, 1)),
          transaction(*connection),
          rows("rows", *connection, transaction),
          statement(*connection, transaction),
          unstarted(*connection) {
        log.watch(*connection, "db");
        rows.setSelectSql("select ID, BADGE, NOTE from T order by ID");
        rows.setModifySql("update T set BADGE = :BADGE where ID = :OLD_ID");
        rows.open();
        statement.setText("update T set BADGE = 'none' where ID < 0");
        statement.execute();
        log.events.clear();
    }

    NotificationLog log;  // outlives the connection, which reports to it when destroyed
    std::unique_ptr<db::Connection> connection;
    db::Transaction transaction;
    db::DataSet rows;
    db::SqlStatement statement;
    db::Transaction unstarted;
};

TEST(LostConnectionTest, EachCallThatMeetsTheLossClosesTheConnectionFirst) {
    struct Case {
        const char* name;
        std::function<void(OpenWork&)> call;
    };
    const std::vector<Case> cases = {
        {"execute a prepared statement", [](OpenWork& w) { w.statement.execute(); }},
        {"prepare a statement",
         [](OpenWork& w) {
             w.statement.setText("select ID from T");
             w.statement.prepare();
         }},
        {"start a transaction", [](OpenWork& w) { w.unstarted.start(); }},
        // A rollback is not here: the client reports a rollback on a lost connection
        // as done. It ends the transaction as commit() does.
        {"commit", [](OpenWork& w) { w.transaction.commit(); }},
        {"commit with retaining", [](OpenWork& w) { w.transaction.commitRetaining(); }},
        {"roll back with retaining", [](OpenWork& w) { w.transaction.rollbackRetaining(); }},
        {"read a blob", [](OpenWork& w) { w.rows.blobField("NOTE"); }},
        {"post an edit",
         [](OpenWork& w) {
             w.rows.edit();
             w.rows.setFieldText("BADGE", "lost");
             w.rows.post();
         }},
    };

    TestServer server;
    const std::string url = server.url(server.createDatabase("calls.fdb", kTable));
    std::vector<std::unique_ptr<OpenWork>> works;
    for (size_t i = 0; i < cases.size(); ++i) {
        works.push_back(std::make_unique<OpenWork>(url));
    }
    server.kill();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        OpenWork& w = *works[i];
        const std::optional<db::DatabaseError> error = errorOf([&] { cases[i].call(w); });
        w.log.events.emplace_back("caught");
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->isLostConnection()) << describe(*error);
        EXPECT_EQ(w.log.events, (std::vector<std::string>{"db:disconnect", "caught"}));
        EXPECT_FALSE(w.connection->connected());
        EXPECT_FALSE(w.transaction.active());
        EXPECT_FALSE(w.rows.active());
        EXPECT_FALSE(w.statement.prepared());
    }
}

}  // namespace
