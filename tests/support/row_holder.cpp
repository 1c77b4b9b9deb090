#include "support/row_holder.h"

#include "database/sql_statement.h"
#include "support/db_helpers.h"

namespace testing_support {

RowHolder::RowHolder(const std::string& database, const std::string& update, int dialect)
    : connection_(makeConnection(database, dialect)), transaction_(*connection_) {
    connection_->setConnected(true);
    transaction_.start();
    db::SqlStatement statement(*connection_, transaction_);
    statement.setText(update);
    statement.execute();
}

RowHolder::~RowHolder() {
    // A transaction destroyed while active commits; the held change must not.
    try {
        release();
    } catch (...) {
        // A rollback fails only when the attachment is gone, and the change with it.
    }
}

std::string RowHolder::transactionNumber() {
    db::SqlStatement statement(*connection_, transaction_);
    statement.setText("select current_transaction from RDB$DATABASE");
    statement.execute();
    statement.fetch();
    return statement.value(0).asText();
}

void RowHolder::commit() {
    transaction_.commit();
    connection_->setConnected(false);
}

void RowHolder::release() {
    if (transaction_.active()) {
        transaction_.rollback();
    }
    connection_->setConnected(false);
}

}  // namespace testing_support
