#pragma once

#include <ibase.h>

#include <string>
#include <vector>

#include "database/connection.h"

namespace db {

// One transaction over one connection. Started only by opening a data set bound to
// it (or explicitly); commits with retaining keep it and its open cursors going.
//
// *** DESTROYING AN ACTIVE TRANSACTION COMMITS IT. ***
// The destructor, a disconnect and a forced close of its connection all end an active
// transaction with a full commit (a rollback only if the commit fails), never an
// error. This is deliberate and the opposite of fb-cpp and libpqxx, which roll back:
// the data-access components this layer stands in for commit by default, and the
// renumbering commits each step as it goes, so that what was done is kept. Do not
// "fix" it into a rollback; call rollback() where work must be undone.
//
// Lifetime: its connection must outlive it, and it must outlive every statement and
// data set bound to it (they unregister from it when destroyed). The connection and
// the bound objects keep its address, so it is neither copied nor moved.
//
// Every call that can fail throws DatabaseError; a call on a transaction that is not
// active throws the client error kTransactionInactive.
class Transaction {
public:
    // Registers with the connection; starts nothing and does not throw. A read-only
    // transaction sends isc_tpb_read after the usual items.
    enum class Access { ReadWrite, ReadOnly };
    explicit Transaction(Connection& defaultDatabase, Access access = Access::ReadWrite);
    // An active transaction is committed in full, rolled back if that fails (see
    // above). Never throws.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() { return connection_; }
    bool active() const { return handle_ != 0; }

    // Tables (as the server names them) that the next start reserves for protected
    // write, so that no other transaction writes them while this one lives, commits
    // with retaining included. Empty: the usual buffer. Only while inactive, else
    // throws a client error; the reservation ends only when the transaction does.
    void setReservations(std::vector<std::string> tables);
    isc_tr_handle* handle() { return &handle_; }

    // Does nothing when active. Throws kDatabaseClosed when the connection is closed,
    // a server error when the server refuses; when that says the connection is lost,
    // the connection is force-closed first.
    void start();
    // Makes the changes so far durable and keeps the transaction and its open cursors
    // going. Throws kTransactionInactive, or the server's error; when that says the
    // connection is lost, the connection is force-closed first (which ends this
    // transaction).
    void commitRetaining();
    // Undoes this transaction's changes since it started or last retained, and keeps
    // it and its open cursors going. Throws as commitRetaining().
    void rollbackRetaining();
    // End the transaction. The bound objects close their results first; if the
    // server then refuses, the error is thrown and the transaction stays active,
    // unless the error says the connection is lost: then the connection is
    // force-closed first (which ends this transaction).
    // Throws kTransactionInactive or the server's error.
    void commit();
    void rollback();
    // The default action where the transaction must end because of something else:
    // a full commit, a rollback if that fails, never an error.
    void endWithDefaultAction() noexcept;

    // Statements and data sets working in this transaction.
    void addStatement(AttachedStatement* statement);
    void removeStatement(AttachedStatement* statement);

private:
    void requireActive() const;
    // commit() and rollback(), with the client's call that ends the transaction.
    void end(decltype(ClientApi::commit_transaction) call);
    void closeStatementResults() noexcept;

    Connection& connection_;
    Access access_;
    std::vector<std::string> reservations_;
    isc_tr_handle handle_ = 0;
    std::vector<AttachedStatement*> attachedStatements_;
};

}  // namespace db
