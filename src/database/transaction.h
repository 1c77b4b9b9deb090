#pragma once

#include <ibase.h>

#include <vector>

#include "database/connection.h"

namespace db {

// One transaction over one connection. Started only by opening a data set bound to
// it (or explicitly); commits with retaining keep it and its open cursors going.
class Transaction {
public:
    enum class Access { ReadWrite, ReadOnly };
    explicit Transaction(Connection& defaultDatabase, Access access = Access::ReadWrite);
    // An active transaction is committed in full, rolled back if that fails.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Connection& connection() { return connection_; }
    bool active() const { return handle_ != 0; }
    isc_tr_handle* handle() { return &handle_; }

    void start();
    void commitRetaining();
    // Undoes this transaction's changes since it started or last retained, and keeps
    // it and its open cursors going.
    void rollbackRetaining();
    void commit();
    void rollback();
    // The default action where the transaction must end because of something else:
    // a full commit, a rollback if that fails, never an error.
    void endWithDefaultAction() noexcept;

    // Statements and data sets working in this transaction.
    void addUser(BoundObject* user);
    void removeUser(BoundObject* user);

private:
    void requireActive() const;

    Connection& connection_;
    Access access_;
    isc_tr_handle handle_ = 0;
    std::vector<BoundObject*> users_;
};

}  // namespace db
