#pragma once

#include <ibase.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "database/attached_statement.h"
#include "database/client_library.h"

namespace db {

class Transaction;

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
//
// Lifetime: the client library must outlive it; it must outlive every transaction,
// statement and data set made on it (they unregister from it when destroyed), so
// destroy them in the reverse order of their creation. Those objects keep its
// address, so it is neither copied nor moved. Closing it, also by destroying it,
// commits its active transactions in full (see Transaction).
//
// Every call that can fail throws DatabaseError: a client error for a misuse found
// here, a server error with the status vector's codes for a refusal. An exception
// thrown by afterConnect or afterDisconnect reaches the caller of the call that
// raised it, except during a forced close, which drops it.
class Connection {
public:
    using Notification = std::function<void(Connection&)>;
    // Runs the attach call, which may wait minutes for a server that never answers,
    // where its caller chooses (a window keeps its event loop going meanwhile). It
    // returns only once the call has ended, or never: what the call writes lives on
    // the caller's stack until then. Meanwhile nothing may use the connection. The
    // call throws nothing: it reads its status vector on the thread it runs on, and
    // its error is thrown on the caller's once the runner returns.
    using AttachRunner = std::function<void(const std::function<void()>& attach)>;

    // Loads the shared client library if it is not loaded yet; throws its loading
    // error.
    explicit Connection(int requestedDialect);
    // Does not throw.
    Connection(const ClientLibrary& library, int requestedDialect);
    // Closes an open connection as a disconnect does; if that fails, forces it
    // closed. Never throws.
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& databaseName() const { return databaseName_; }
    // Only while closed, else throws kDatabaseOpen; setting the value it holds
    // already does nothing.
    void setDatabaseName(const std::string& name);
    const std::vector<std::string>& params() const { return params_; }
    // Only while closed, else throws kDatabaseOpen. The lines are checked at connect.
    void setParams(std::vector<std::string> lines);

    bool connected() const { return handle_ != 0; }
    // true: attaches, reads the dialect and raises afterConnect; nothing when open.
    // Throws kDatabaseNameMissing, the parameter buffer's error for a bad line, or
    // the server's error (then it stays closed). If afterConnect throws, the
    // connection stays open.
    // false: closes the bound objects, commits the active transactions, detaches and
    // raises afterDisconnect; nothing when closed. If the server refuses the detach,
    // its error is thrown and the connection stays open, its objects already closed.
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
    // Empty: the attach call runs in the caller's thread. The notifications are
    // raised in the caller's thread either way.
    AttachRunner attachRunner;

    // For the objects of this layer.
    const ClientApi& api() const { return library_.api(); }
    isc_db_handle* handle() { return &handle_; }
    void addStatement(AttachedStatement* statement);
    void removeStatement(AttachedStatement* statement);
    void addTransaction(Transaction* transaction);
    void removeTransaction(Transaction* transaction);
    // Throws the status vector's error; returns when it holds none. When the codes
    // say the connection was lost and the call is one where that closes the
    // connection, it is force-closed first (raising afterDisconnect).
    enum class Call { Other, MayLoseConnection };
    void check(const ISC_STATUS* status, Call call);
    // Throws kDatabaseClosed unless connected.
    void requireOpen() const;

private:
    void connect();
    void disconnect();
    void forceClose();
    void releaseStatementsAndTransactions();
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
    // Set while the connection lets go of its statements and transactions, so that a
    // failure on the way cannot start a second, nested forced close.
    bool closing_ = false;
    std::vector<AttachedStatement*> attachedStatements_;
    std::vector<Transaction*> transactions_;
};

}  // namespace db
