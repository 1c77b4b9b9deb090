/*
 * Runs one server transaction, whose nonzero handle is the only mark of being active. Statements
 * register here and are told to close their results before a full commit or rollback, while the
 * retaining calls leave them alone. Explicit calls report errors through the connection's check;
 * the default ending swallows them, so the destructor can use it.
 */
#include "database/transaction.h"

#include <algorithm>

#include "database/database_error.h"
#include "database/parameter_buffers.h"

namespace db {

Transaction::Transaction(Connection& defaultDatabase, Access access)
    : connection_(defaultDatabase), access_(access) {
    connection_.addTransaction(this);
}

Transaction::~Transaction() {
    // Ending still needs the connection, so it comes before unregistering.
    endWithDefaultAction();
    connection_.removeTransaction(this);
}

void Transaction::addStatement(AttachedStatement* statement) {
    attachedStatements_.push_back(statement);
}

void Transaction::removeStatement(AttachedStatement* statement) {
    std::erase(attachedStatements_, statement);
}

void Transaction::requireActive() const {
    if (!active()) {
        throw DatabaseError::client(client_error::kTransactionInactive);
    }
}

void Transaction::start() {
    if (active()) {
        return;
    }
    connection_.requireOpen();
    // The two fixed buffers are built once and shared by all transactions; the reserving one
    // depends on this object's tables and is built at each start.
    static const std::string readWrite = buildTransactionParameterBuffer();
    static const std::string readOnly = buildReadOnlyTransactionParameterBuffer();
    const std::string reserving = reservations_.empty()
                                      ? std::string()
                                      : buildReservingTransactionParameterBuffer(reservations_);
    const std::string& tpb = !reserving.empty()            ? reserving
                             : access_ == Access::ReadOnly ? readOnly
                                                           : readWrite;
    ISC_STATUS_ARRAY status{};
    // A local handle keeps the transaction inactive if the check throws.
    isc_tr_handle handle = 0;
    connection_.api().start_transaction(status, &handle, 1, connection_.handle(),
                                        static_cast<unsigned short>(tpb.size()), tpb.data());
    connection_.check(status, Connection::Call::MayLoseConnection);
    handle_ = handle;
}

void Transaction::setReservations(std::vector<std::string> tables) {
    // Reservations are read only by start(), so a change now could not affect the running
    // transaction.
    if (active()) {
        throw DatabaseError::client("Cannot change the reservations of an active transaction");
    }
    reservations_ = std::move(tables);
}

void Transaction::commitRetaining() {
    requireActive();
    ISC_STATUS_ARRAY status{};
    connection_.api().commit_retaining(status, &handle_);
    connection_.check(status, Connection::Call::MayLoseConnection);
}

void Transaction::rollbackRetaining() {
    requireActive();
    ISC_STATUS_ARRAY status{};
    connection_.api().rollback_retaining(status, &handle_);
    connection_.check(status, Connection::Call::MayLoseConnection);
}

void Transaction::commit() {
    end(connection_.api().commit_transaction);
}

void Transaction::rollback() {
    end(connection_.api().rollback_transaction);
}

void Transaction::end(decltype(ClientApi::commit_transaction) call) {
    requireActive();
    // Results are closed before the outcome is known: after a refusal the transaction is still
    // active, but its cursors are gone.
    closeStatementResults();
    ISC_STATUS_ARRAY status{};
    call(status, &handle_);
    connection_.check(status, Connection::Call::MayLoseConnection);
    // Reached only on success, since check() throws otherwise; the kept handle lets the caller try
    // rollback() after a refused commit.
    handle_ = 0;
}

void Transaction::closeStatementResults() noexcept {
    // Loops over a copy, so a statement may unregister during the call without invalidating the
    // iteration.
    for (AttachedStatement* statement : std::vector<AttachedStatement*>(attachedStatements_)) {
        statement->transactionEnding();
    }
}

void Transaction::endWithDefaultAction() noexcept {
    if (!active()) {
        return;
    }
    closeStatementResults();
    ISC_STATUS_ARRAY status{};
    connection_.api().commit_transaction(status, &handle_);
    // Tests the status directly because check() would throw out of a noexcept function.
    if (failed(status)) {
        connection_.api().rollback_transaction(status, &handle_);
    }
    // Inactive either way: a handle the server no longer knows is of no use.
    handle_ = 0;
}

}  // namespace db
