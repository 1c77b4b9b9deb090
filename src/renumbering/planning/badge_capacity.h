#pragma once

#include <cstddef>
#include <string>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace renumbering {

// The BADGE column of a table measured against the codes of a run that hands out
// 1 to lastCode.
struct BadgeColumn {
    std::string table;
    // What the column holds, as in "la colonna ... è larga 20 caratteri"; "" when its
    // kind holds any of the codes or the table has no BADGE column.
    std::string capacity;
    std::string longestCode;  // lastCode as text; "" when lastCode is 0
    // The message that refuses the run, naming the table, the column's width and the
    // longest code; "" when every code fits.
    std::string problem;
};

// Read from the system tables.
BadgeColumn badgeColumn(db::Connection& connection, db::Transaction& transaction,
                        const std::string& table, std::size_t lastCode);

}  // namespace renumbering
