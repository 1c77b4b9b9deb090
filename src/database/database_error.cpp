/*
 * Turns the client library's status vectors into DatabaseError exceptions and answers questions
 * about the codes they carry. On a failed vector, throwIfFailed has errorFromStatus gather the SQL
 * code, the interpreted texts and the isc_arg_gds codes, and joinStatusTexts makes one message of
 * the texts. The predicates look only at the stored codes, not at the message, so they are false
 * for client errors, which carry none.
 */
#include "database/database_error.h"

#include <algorithm>
#include <array>

#include "database/client_library.h"

namespace db {

DatabaseError::DatabaseError(Kind kind, const std::string& message, long sqlCode,
                             std::vector<ISC_STATUS> codes)
    : std::runtime_error(message), kind_(kind), sqlCode_(sqlCode), codes_(std::move(codes)) {}

DatabaseError::DatabaseError(const std::string& message, long sqlCode,
                             std::vector<ISC_STATUS> statusCodes)
    : DatabaseError(Kind::Server, message, sqlCode, std::move(statusCodes)) {}

DatabaseError DatabaseError::client(const std::string& message) {
    return DatabaseError(Kind::Client, message, 0, {});
}

// Keeping the codes lets isLostConnection and isHeldByAnother answer the same for the reworded
// error.
DatabaseError DatabaseError::withMessage(const std::string& message) const {
    return DatabaseError(kind_, message, sqlCode_, codes_);
}

bool DatabaseError::hasStatusCode(ISC_STATUS code) const {
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// Searches the whole list, since the telling code need not be the first one.
bool DatabaseError::isHeldByAnother() const {
    return hasStatusCode(isc_lock_conflict) || hasStatusCode(isc_deadlock) ||
           hasStatusCode(isc_update_conflict);
}

bool DatabaseError::isLostConnection() const {
    // The Windows local protocol says "connection lost"; over the network the
    // client reports the broken read or write instead.
    return hasStatusCode(isc_lost_db_connection) || hasStatusCode(isc_net_read_err) ||
           hasStatusCode(isc_net_write_err);
}

namespace client_error {
std::string libraryNotFound(const std::string& fileName) {
    return "InterBase library " + fileName +
           " not found in the path. Please install InterBase to use this functionality";
}
}  // namespace client_error

std::string joinStatusTexts(const std::vector<std::string>& texts) {
    std::string message;
    for (const std::string& text : texts) {
        // Texts "a", "b\n" and "c." give "a\r\nb\nc": a text that already ends its line gets no
        // second break.
        if (!message.empty() && message.back() != '\n') {
            message += "\r\n";
        }
        message += text;
    }
    if (!message.empty() && message.back() == '.') {
        message.pop_back();
    }
    return message;
}

namespace {

// The isc_arg_gds codes of a status vector, skipping the arguments of each.
std::vector<ISC_STATUS> statusCodesOf(const ISC_STATUS* status) {
    std::vector<ISC_STATUS> codes;
    const ISC_STATUS* item = status;
    // The vector must end with isc_arg_end, the only stop here. The items isc_arg_gds, X,
    // isc_arg_string, p, isc_arg_gds, Y, isc_arg_end yield X and Y.
    while (*item != isc_arg_end) {
        const ISC_STATUS kind = item[0];
        if (kind == isc_arg_gds) {
            codes.push_back(item[1]);
        }
        // isc_arg_cstring carries a length and a pointer; every other kind one value.
        item += kind == isc_arg_cstring ? 3 : 2;
    }
    return codes;
}

}  // namespace

DatabaseError errorFromStatus(const ClientApi& api, const ISC_STATUS* status) {
    const long sqlCode = api.sqlcode(status);
    std::vector<std::string> texts;
    std::array<char, 1024> buffer{};
    // interpret advances this cursor by one text per call; status itself must stay at the start
    // for statusCodesOf.
    const ISC_STATUS* cursor = status;
    while (api.interpret(buffer.data(), buffer.size(), &cursor) > 0) {
        texts.emplace_back(buffer.data());
    }
    return DatabaseError(joinStatusTexts(texts), sqlCode, statusCodesOf(status));
}

void throwIfFailed(const ClientApi& api, const ISC_STATUS* status) {
    if (failed(status)) {
        throw errorFromStatus(api, status);
    }
}

}  // namespace db
