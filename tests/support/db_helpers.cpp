/*
 * Opens test connections, turns query results into lines of text and logs connection events. The
 * queryRows overload that takes a database name opens a connection from makeConnection and hands
 * it to the other overload, which runs the query in a transaction of its own and closes the
 * statement before the commit.
 */
#include "support/db_helpers.h"

#include "support/firebird_tools.h"

namespace testing_support {

std::unique_ptr<db::Connection> makeConnection(const std::string& database, int dialect) {
    auto connection = std::make_unique<db::Connection>(dialect);
    connection->setDatabaseName(database);
    connection->setParams(testCredentials());
    return connection;
}

std::vector<std::string> queryRows(db::Connection& connection, const std::string& sql) {
    db::Transaction transaction(connection);
    transaction.start();
    db::SqlStatement statement(connection, transaction);
    statement.setText(sql);
    statement.execute();
    std::vector<std::string> rows;
    while (statement.fetch()) {
        std::string line;
        for (size_t i = 0; i < statement.columns().size(); ++i) {
            const db::SqlValue value = statement.value(i);
            if (i > 0) {
                line += '|';
            }
            // A row of 1, NULL and a becomes "1|<null>|a". Nothing is escaped, so a text value
            // "<null>" reads the same as a NULL.
            if (value.isNull) {
                line += "<null>";
            } else if (value.isBlob()) {
                line += statement.readBlob(value.blobId());
            } else {
                line += value.asText();
            }
        }
        rows.push_back(line);
    }
    statement.close();
    transaction.commit();
    return rows;
}

std::vector<std::string> queryRows(const std::string& database, const std::string& sql,
                                   int dialect) {
    auto connection = makeConnection(database, dialect);
    connection->setConnected(true);
    std::vector<std::string> rows = queryRows(*connection, sql);
    connection->setConnected(false);
    return rows;
}

void NotificationLog::watch(db::Connection& connection, const std::string& name) {
    // The handler keeps a pointer to this log, so the log must stay alive and in place while the
    // connection can still notify. The suffix records what connected() says during the call, which
    // exposes a notification sent in the wrong state.
    connection.afterConnect = [this, name](db::Connection& sender) {
        events.push_back(name + (sender.connected() ? ":connect" : ":connect-while-closed"));
    };
    connection.afterDisconnect = [this, name](db::Connection& sender) {
        events.push_back(name + (sender.connected() ? ":disconnect-while-open" : ":disconnect"));
    };
}

}  // namespace testing_support
