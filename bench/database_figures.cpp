/*
 * Reads single figures of an attached database with one isc_database_info request each. The two
 * named figures go through databaseInfo(), whose -1 becomes "unknown" for forced writes and is
 * passed on as it is for page writes.
 */
#include "database_figures.h"

#include <array>

#include "database/connection.h"
#include "database/info_reply.h"

namespace bench {

std::int64_t databaseInfo(db::Connection& connection, char item) {
    const std::array<char, 2> items = {item, isc_info_end};
    std::array<char, 32> reply{};
    ISC_STATUS_ARRAY status{};
    connection.api().database_info(status, connection.handle(), static_cast<short>(items.size()),
                                   items.data(), static_cast<short>(reply.size()), reply.data());
    // A status vector reports an error as 1 followed by a nonzero code.
    if (status[0] == 1 && status[1] != 0) {
        return -1;
    }
    const auto data = db::findInfoItem({reply.data(), reply.size()}, item);
    return data ? db::littleEndianInteger(*data) : -1;
}

std::string forcedWritesOf(db::Connection& connection) {
    const std::int64_t value = databaseInfo(connection, isc_info_forced_writes);
    return value < 0 ? "unknown" : (value != 0 ? "on" : "off");
}

std::int64_t pageWrites(db::Connection& connection) {
    return databaseInfo(connection, isc_info_writes);
}

}  // namespace bench
