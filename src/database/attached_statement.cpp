/*
 * Keeps a statement listed with its connection and transaction for its whole lifetime; the
 * destructor unlists it in the reverse order of the constructor.
 */
#include "database/attached_statement.h"

#include "database/connection.h"
#include "database/transaction.h"

namespace db {

AttachedStatement::AttachedStatement(Connection& connection, Transaction& transaction)
    : connection_(connection), transaction_(transaction) {
    connection_.addStatement(this);
    transaction_.addStatement(this);
}

AttachedStatement::~AttachedStatement() {
    transaction_.removeStatement(this);
    connection_.removeStatement(this);
}

}  // namespace db
