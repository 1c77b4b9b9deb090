#pragma once

namespace db {

class Connection;
class Transaction;

// A statement or data set bound to a connection and a transaction, which must let
// go of its server resources when either ends. Failures on the way are ignored.
// It registers its address with both as it is made and unregisters as it is
// destroyed, after the derived class has let go of its resources, so both must
// outlive it and it never moves.
class AttachedStatement {
public:
    AttachedStatement(Connection& connection, Transaction& transaction);
    virtual ~AttachedStatement();
    AttachedStatement(const AttachedStatement&) = delete;
    AttachedStatement& operator=(const AttachedStatement&) = delete;

    Connection& connection() { return connection_; }
    const Connection& connection() const { return connection_; }
    Transaction& transaction() { return transaction_; }
    const Transaction& transaction() const { return transaction_; }

    // The connection closes: close any result and free the statement.
    virtual void connectionClosing() noexcept = 0;
    // The transaction ends without retaining: close any result.
    virtual void transactionEnding() noexcept = 0;

private:
    Connection& connection_;
    Transaction& transaction_;
};

}  // namespace db
