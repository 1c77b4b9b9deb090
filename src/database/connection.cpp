/*
 * Opens and closes one attachment to a database and makes its statements and transactions let go
 * before it is detached. Connecting builds the parameter buffer, attaches directly or through
 * attachRunner, asks the server for its dialect and then raises afterConnect. An ordinary
 * disconnect and a forced close release the bound objects in the same way but differ in what a
 * refused detach does. A non-zero handle is the one mark of an open connection, so the points
 * where it is set and cleared decide what callers and handlers see.
 */
#include "database/connection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <limits>

#include "database/database_error.h"
#include "database/info_reply.h"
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
    // An exception leaving a destructor would end the program, so a refused detach is caught here
    // and forceClose takes over, which ignores the refusal.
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
    // The buffer's length is passed as a short below; this bound keeps the cast from cutting it.
    static_assert(kMaxDatabaseParameterBufferSize <= std::numeric_limits<short>::max());
    // The attach writes to a local handle, and handle_ takes it over only after success, so
    // connected() stays false while a runner waits and after a refusal.
    isc_db_handle handle = 0;
    // The error is made on the thread that made the call: the texts that the status
    // vector points at (a host name, a file name) live in that thread's storage of
    // the client library, and are gone once that thread ends.
    std::exception_ptr refusal;
    const auto attach = [&]() noexcept {
        try {
            ISC_STATUS_ARRAY status{};
            // The 0 stands for the name's length and makes the client library read the name up to
            // its terminating null.
            api().attach_database(status, 0, databaseName_.c_str(), &handle,
                                  static_cast<short>(dpb.size()), dpb.data());
            throwIfFailed(api(), status);
        } catch (...) {
            refusal = std::current_exception();
        }
    };
    if (attachRunner) {
        attachRunner(attach);
    } else {
        attach();
    }
    if (refusal) {
        std::rethrow_exception(refusal);
    }
    handle_ = handle;

    // A reply that does not hold the dialect counts as dialect 1.
    ISC_STATUS_ARRAY status{};
    int dialect = 1;
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    std::array<char, 32> reply{};
    api().database_info(status, &handle_, sizeof items, items, reply.size(), reply.data());
    // A failed dialect query is not an error of the connect: the attachment stays open and counts
    // as dialect 1.
    if (!failed(status)) {
        if (const auto data = findInfoItem({reply.data(), reply.size()}, isc_info_db_sql_dialect)) {
            dialect = static_cast<int>(littleEndianInteger(*data));
        }
    }
    databaseDialect_ = dialect;
    // With 3 requested and 1 reported this gives 1; a later connect to a dialect 3 database
    // computes min(1, 3) and stays at 1.
    dialectInUse_ = std::min(dialectInUse_, dialect);
    // Counted before the notification, so that a handler already sees the new attachment's number.
    ++attachmentSerial_;
    if (afterConnect) {
        afterConnect(*this);
    }
}

void Connection::disconnect() {
    if (!connected()) {
        return;
    }
    releaseStatementsAndTransactions();
    ISC_STATUS_ARRAY status{};
    api().detach_database(status, &handle_);
    // Must come before the handle is cleared: after a refusal connected() stays true and the close
    // can be tried again.
    throwIfFailed(api(), status);
    // Cleared before the notification, so the handler finds the connection closed and may set a
    // new name or connect again.
    handle_ = 0;
    if (afterDisconnect) {
        afterDisconnect(*this);
    }
}

// Unlike disconnect, it does not look at the detach status and clears the handle either way, since
// a lost server may refuse or never see the detach.
void Connection::forceClose() {
    releaseStatementsAndTransactions();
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

// Statements close first, while their transactions are still there, then the transactions end.
// While closing_ is set, check still throws but does not start another forced close.
void Connection::releaseStatementsAndTransactions() {
    closing_ = true;
    // Copies: a statement may unregister others while it closes.
    for (AttachedStatement* statement : std::vector<AttachedStatement*>(attachedStatements_)) {
        statement->connectionClosing();
    }
    for (Transaction* transaction : std::vector<Transaction*>(transactions_)) {
        transaction->endWithDefaultAction();
    }
    closing_ = false;
}

void Connection::addStatement(AttachedStatement* statement) {
    attachedStatements_.push_back(statement);
}

void Connection::removeStatement(AttachedStatement* statement) {
    // Removes by address and does nothing when the statement is not in the list.
    std::erase(attachedStatements_, statement);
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
    // Built before the forced close, which makes further client calls, because the texts a status
    // vector points at live in the client library's storage.
    DatabaseError error = errorFromStatus(api(), status);
    if (call == Call::MayLoseConnection && error.isLostConnection() && connected() && !closing_) {
        forceClose();
    }
    throw error;
}

std::string Connection::databaseInfo(char item) {
    requireOpen();
    const char items[] = {item, isc_info_end};
    std::array<char, 64> reply{};
    ISC_STATUS_ARRAY status{};
    api().database_info(status, &handle_, sizeof items, items, reply.size(), reply.data());
    check(status, Call::MayLoseConnection);
    const auto data = findInfoItem({reply.data(), reply.size()}, item);
    // An item missing from the reply gives an empty string rather than an error, so callers test
    // the size before they decode.
    return data ? std::string(*data) : std::string();
}

CreationStamp Connection::creationStamp() {
    const std::string data = databaseInfo(isc_info_creation_date);
    CreationStamp stamp;
    // The first four bytes are the day count and the next four the time of day; a shorter reply
    // leaves the stamp all zero.
    if (data.size() >= 8) {
        stamp.days =
            static_cast<std::int32_t>(littleEndianInteger(std::string_view(data).substr(0, 4)));
        stamp.time = static_cast<std::uint32_t>(
            littleEndianInteger(std::string_view(data).substr(4, 4)) & 0xFFFFFFFF);
    }
    return stamp;
}

bool Connection::readOnly() {
    const std::string data = databaseInfo(isc_info_db_read_only);
    return !data.empty() && littleEndianInteger(data) != 0;
}

std::string CreationStamp::text() const {
    // Days since 1858-11-17 to a civil date (Howard Hinnant's algorithm).
    // 40587 is 1970-01-01; 719468 shifts that to days since 0000-03-01.
    const std::int64_t n = static_cast<std::int64_t>(days) - 40587 + 719468;
    // Division rounds towards zero, so negative n is shifted first to round down: n = -1 gives
    // -146097 / 146097 = -1, not 0.
    const std::int64_t era = (n >= 0 ? n : n - 146096) / 146097;
    const std::int64_t doe = n - era * 146097;
    // Years are counted from 1 March, which puts the leap day at the end of a year. For days =
    // 40587, n is 719468, era 4, doe 135080, yoe 369 and doy 306.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March = 0, so 10 and 11 are January and February of the next civil
    // year. Going on with doy 306: mp is 10, day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[80];
    // The time is in 1/10000 s, so an hour is 36000000 units and a minute 600000: 450305000 prints
    // as 12:30:30.5000.
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02u:%02u:%02u.%04u",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), time / 36000000U, time / 600000U % 60U,
                  time / 10000U % 60U, time % 10000U);
    return buffer;
}

void Connection::requireOpen() const {
    if (!connected()) {
        throw DatabaseError::client(client_error::kDatabaseClosed);
    }
}

}  // namespace db
