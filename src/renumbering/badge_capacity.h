#pragma once

#include <cstddef>
#include <string>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace renumbering {

// Whether the BADGE column of a table can hold every code of a run that hands out
// 1 to lastCode: "" when it can (or the column is of a kind that holds any of
// them), else the message that refuses the run, naming the table, the column's
// width and the longest code. Read from the system tables.
std::string badgeCapacityProblem(db::Connection& connection, db::Transaction& transaction,
                                 const std::string& table, std::size_t lastCode);

}  // namespace renumbering
