#pragma once

#include <memory>
#include <string>

#include "database/connection.h"
#include "database/transaction.h"

namespace testing_support {

// Another client holding rows: an attachment of its own, with the test credentials,
// whose transaction has updated them and not ended, so that anyone else's update of
// those rows meets a lock conflict. The change is rolled back when the holder is
// released or destroyed, never committed behind the test's back.
class RowHolder {
public:
    // Attaches, starts the transaction and runs the update; throws its error.
    RowHolder(const std::string& database, const std::string& update, int dialect = 3);
    // Rolls back what is still held; never throws.
    ~RowHolder();
    RowHolder(const RowHolder&) = delete;
    RowHolder& operator=(const RowHolder&) = delete;

    // The holding transaction's number, as a lock conflict message names it.
    std::string transactionNumber();
    // Whether the rows are still held.
    bool holding() const { return transaction_.active(); }
    // Lets go of the rows keeping the change, or dropping it; both detach.
    void commit();
    void release();

private:
    std::unique_ptr<db::Connection> connection_;
    db::Transaction transaction_;
};

}  // namespace testing_support
