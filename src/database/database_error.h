#pragma once

#include <ibase.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace db {

struct ClientApi;

// The one error type of the data-access layer: every call of the layer that can fail
// throws this (or std::bad_alloc when memory runs out), nothing else. A server error
// carries what the client library's status vector said; a client error is raised
// without asking the server and has a fixed text.
class DatabaseError : public std::runtime_error {
public:
    enum class Kind { Client, Server };

    static DatabaseError client(const std::string& message);
    DatabaseError(const std::string& message, long sqlCode, std::vector<ISC_STATUS> statusCodes);

    // The same error, its kind and codes kept, with the program's own words before
    // the engine's.
    DatabaseError withMessage(const std::string& message) const;

    Kind kind() const { return kind_; }
    long sqlCode() const { return sqlCode_; }
    // The first status code of the failure (0 for a client error).
    ISC_STATUS errorCode() const { return codes_.empty() ? 0 : codes_.front(); }
    // Every isc_arg_gds code of the status vector, in order.
    const std::vector<ISC_STATUS>& statusCodes() const { return codes_; }
    bool hasStatusCode(ISC_STATUS code) const;
    // True when the codes say the server connection is gone.
    bool isLostConnection() const;
    // True when another transaction holds what was asked for (a row, a table): a
    // no-wait transaction fails at once instead of waiting.
    bool isHeldByAnother() const;

private:
    DatabaseError(Kind kind, const std::string& message, long sqlCode,
                  std::vector<ISC_STATUS> codes);

    Kind kind_;
    long sqlCode_;
    std::vector<ISC_STATUS> codes_;
};

// Texts of the client errors.
namespace client_error {
inline constexpr const char* kDatabaseNameMissing = "Database name is missing";
inline constexpr const char* kDatabaseOpen = "Cannot perform operation -- DB is currently open";
inline constexpr const char* kDatabaseClosed = "Cannot perform operation -- DB is not open";
inline constexpr const char* kTransactionInactive = "Transaction is not active";
std::string libraryNotFound(const std::string& fileName);
}  // namespace client_error

// Joins the client library's texts for a failure: CR LF between two texts unless
// the text before ends with LF; one final full stop dropped.
std::string joinStatusTexts(const std::vector<std::string>& texts);

// The one place where a status vector becomes an exception: returns when the
// vector holds no error, else throws a server error.
void throwIfFailed(const ClientApi& api, const ISC_STATUS* status);

// The same as an exception object, for callers that must do something first.
DatabaseError errorFromStatus(const ClientApi& api, const ISC_STATUS* status);
inline bool failed(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

}  // namespace db
