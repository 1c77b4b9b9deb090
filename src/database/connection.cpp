#include "database/connection.h"

#include <algorithm>
#include <array>

#include "database/database_error.h"
#include "database/parameter_buffers.h"
#include "database/transaction.h"

namespace db {

Connection::Connection(int requestedDialect)
    : Connection(ClientLibrary::shared(), requestedDialect) {}

Connection::Connection(const ClientLibrary& library, int requestedDialect)
    : library_(library), requestedDialect_(requestedDialect), dialectInUse_(requestedDialect) {}

Connection::~Connection() {
    if (!connected()) {
        return;
    }
    try {
        disconnect();
    } catch (...) {
        forceClose();
    }
}

void Connection::setDatabaseName(const std::string& name) {
    if (name == databaseName_) {
        return;
    }
    if (connected()) {
        throw DatabaseError::client(client_error::kDatabaseOpen);
    }
    databaseName_ = name;
}

void Connection::setParams(std::vector<std::string> lines) {
    if (connected()) {
        throw DatabaseError::client(client_error::kDatabaseOpen);
    }
    params_ = std::move(lines);
}

void Connection::setConnected(bool value) {
    if (value) {
        connect();
    } else {
        disconnect();
    }
}

void Connection::connect() {
    if (connected()) {
        return;
    }
    if (databaseName_.empty()) {
        throw DatabaseError::client(client_error::kDatabaseNameMissing);
    }
    const std::string dpb = buildDatabaseParameterBuffer(params_);
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    api().attach_database(status, 0, databaseName_.c_str(), &handle, static_cast<short>(dpb.size()),
                          dpb.data());
    throwIfFailed(api(), status);
    handle_ = handle;

    // A reply that does not hold the dialect counts as dialect 1.
    int dialect = 1;
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    std::array<char, 32> reply{};
    api().database_info(status, &handle_, sizeof items, items, reply.size(), reply.data());
    if (!failed(status) && reply[0] == isc_info_db_sql_dialect) {
        const auto length = static_cast<short>(api().vax_integer(reply.data() + 1, 2));
        dialect = static_cast<int>(api().vax_integer(reply.data() + 3, length));
    }
    databaseDialect_ = dialect;
    dialectInUse_ = std::min(dialectInUse_, dialect);
    ++attachmentSerial_;
    if (afterConnect) {
        afterConnect(*this);
    }
}

void Connection::disconnect() {
    if (!connected()) {
        return;
    }
    releaseUsers();
    ISC_STATUS_ARRAY status{};
    api().detach_database(status, &handle_);
    throwIfFailed(api(), status);
    handle_ = 0;
    if (afterDisconnect) {
        afterDisconnect(*this);
    }
}

void Connection::forceClose() {
    releaseUsers();
    ISC_STATUS_ARRAY status{};
    api().detach_database(status, &handle_);
    handle_ = 0;
    if (afterDisconnect) {
        try {
            afterDisconnect(*this);
        } catch (...) {
            // Nothing may stop a forced close; the caller reports the real error.
        }
    }
}

void Connection::releaseUsers() {
    closing_ = true;
    // Copies: a user may unregister others while it closes.
    for (BoundObject* user : std::vector<BoundObject*>(users_)) {
        user->connectionClosing();
    }
    for (Transaction* transaction : std::vector<Transaction*>(transactions_)) {
        transaction->endWithDefaultAction();
    }
    closing_ = false;
}

void Connection::addUser(BoundObject* user) {
    users_.push_back(user);
}

void Connection::removeUser(BoundObject* user) {
    std::erase(users_, user);
}

void Connection::addTransaction(Transaction* transaction) {
    transactions_.push_back(transaction);
}

void Connection::removeTransaction(Transaction* transaction) {
    std::erase(transactions_, transaction);
}

void Connection::check(const ISC_STATUS* status, Call call) {
    if (!failed(status)) {
        return;
    }
    DatabaseError error = errorFromStatus(api(), status);
    if (call == Call::MayLoseConnection && error.isLostConnection() && connected() && !closing_) {
        forceClose();
    }
    throw error;
}

void Connection::requireOpen() const {
    if (!connected()) {
        throw DatabaseError::client(client_error::kDatabaseClosed);
    }
}

}  // namespace db
