#pragma once

#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"

namespace testing_support {

// A connection to a test database with the test credentials, not yet open.
std::unique_ptr<db::Connection> makeConnection(const std::string& database, int dialect = 3);

// Every row of a query as text, columns joined by "|", read through a connection and
// transaction of their own (a second attachment), which are closed afterwards.
std::vector<std::string> queryRows(const std::string& database, const std::string& sql,
                                   int dialect = 3);

// The same over a given open connection, in a transaction of its own.
std::vector<std::string> queryRows(db::Connection& connection, const std::string& sql);

// Records the notifications of a connection, in order.
struct NotificationLog {
    std::vector<std::string> events;
    void watch(db::Connection& connection, const std::string& name);
};

}  // namespace testing_support
