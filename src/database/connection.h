#pragma once

#include <ibase.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/client_library.h"

namespace db {

class Transaction;

// A statement or data set bound to a connection and a transaction, which must let
// go of its server resources when either ends. Failures on the way are ignored.
class BoundObject {
public:
    virtual ~BoundObject() = default;
    // The connection closes: close any result and free the statement.
    virtual void connectionClosing() noexcept = 0;
    // The transaction ends without retaining: close any result.
    virtual void transactionEnding() noexcept = 0;
};

// When a database was created, as the server reports it: a restored or replaced
// file gets a new one, which is how a database is told from its replacement.
struct CreationStamp {
    std::int32_t days = 0;   // since 1858-11-17
    std::uint32_t time = 0;  // 1/10000 s since midnight
    friend bool operator==(const CreationStamp&, const CreationStamp&) = default;
    // "YYYY-MM-DD HH:MM:SS.ffff"
    std::string text() const;
};

// One attachment to one database.
class Connection {
public:
    using Notification = std::function<void(Connection&)>;

    // Loads the shared client library if it is not loaded yet.
    explicit Connection(int requestedDialect);
    Connection(const ClientLibrary& library, int requestedDialect);
    // Closes an open connection as a disconnect does; if that fails, forces it
    // closed. Never throws.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& databaseName() const { return databaseName_; }
    // Only while closed; setting the value it holds already does nothing.
    void setDatabaseName(const std::string& name);
    const std::vector<std::string>& params() const { return params_; }
    void setParams(std::vector<std::string> lines);

    bool connected() const { return handle_ != 0; }
    void setConnected(bool value);

    int requestedDialect() const { return requestedDialect_; }
    // The dialect the database reported at the last connect (0 before any).
    int databaseDialect() const { return databaseDialect_; }
    // Lowered when a connect finds a lower database dialect, never raised again.
    int dialectInUse() const { return dialectInUse_; }
    // Grows by one with each successful connect; tells one attachment from the next.
    std::uint64_t attachmentSerial() const { return attachmentSerial_; }

    // Asked of the server each time; need the connection open, throw its error.
    CreationStamp creationStamp();
    bool readOnly();

    Notification afterConnect;
    Notification afterDisconnect;

    // For the objects of this layer.
    const ClientApi& api() const { return library_.api(); }
    isc_db_handle* handle() { return &handle_; }
    void addUser(BoundObject* user);
    void removeUser(BoundObject* user);
    void addTransaction(Transaction* transaction);
    void removeTransaction(Transaction* transaction);
    // Throws the status vector's error. When the codes say the connection was lost
    // and the call is one where that closes the connection, it is force-closed first.
    enum class Call { Other, MayLoseConnection };
    void check(const ISC_STATUS* status, Call call);
    void requireOpen() const;

private:
    void connect();
    void disconnect();
    void forceClose();
    void releaseUsers();
    // The data of one database information item; empty when the reply lacks it.
    std::string databaseInfo(char item);

    const ClientLibrary& library_;
    isc_db_handle handle_ = 0;
    std::string databaseName_;
    std::vector<std::string> params_;
    int requestedDialect_;
    int databaseDialect_ = 0;
    int dialectInUse_;
    std::uint64_t attachmentSerial_ = 0;
    // Set while the connection lets go of its users, so that a failure on the way
    // cannot start a second, nested forced close.
    bool closing_ = false;
    std::vector<BoundObject*> users_;
    std::vector<Transaction*> transactions_;
};

}  // namespace db
