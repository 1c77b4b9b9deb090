#pragma once

#include <string>
#include <vector>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace renumbering {

// The program's own table in both databases of a pair, where a run records itself
// before its first change: created when missing, one row for the run at work.
inline constexpr const char* kRunTable = "PROJECT1_RUN";

// The program's table of the runs that finished on a database, one row each, kept in
// both databases of a pair: what an undo is checked against, and what tells a pair
// whose two databases do not carry the same runs. A run's own record goes when it
// finishes; this row stays.
inline constexpr const char* kFinishedTable = "PROJECT1_FINISHED";

// Whether the database has a table of that name (as the server stores it).
bool tableExists(db::Connection& connection, db::Transaction& transaction,
                 const std::string& table);

// What a catalogue query of one column and one parameter returns, each text without
// the trailing blanks that the catalogue's CHAR columns carry.
std::vector<std::string> catalogueNames(db::Connection& connection, db::Transaction& transaction,
                                        const std::string& sql, const std::string& parameter);

}  // namespace renumbering
