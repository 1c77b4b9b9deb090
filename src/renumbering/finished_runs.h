#pragma once

#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
class Transaction;
}  // namespace db

namespace renumbering {

// The program's table of the runs that finished on a database, one row each, kept in
// both databases of a pair: what an undo is checked against, and what tells a pair
// whose two databases do not carry the same runs. A run's own record goes when it
// finishes; this row stays.
inline constexpr const char* kFinishedTable = "PROJECT1_FINISHED";

// A finished run: a conversion, or the undo of one.
struct FinishedRun {
    std::string runId;
    // The conversion an undo undid; empty for a conversion.
    std::string undoes;
    std::string startedAt;
    // Where it began; empty in a row written before the table kept it.
    std::string hostName;
    std::string osUser;
    // Whether the configuration database of the pair keeps the run's row too (the run
    // carried the appointments and could write it there); unknown in a row written
    // before the table kept it.
    std::optional<bool> inBothDatabases;
};

// Creates the table when missing, in the given transaction, which the caller
// commits; a table of an earlier version gets the columns it lacks. A user who may
// not create it (an administrator made the run table, say) still converts: the run
// then keeps no row, and an undo of it is refused later as one of another pair.
void createFinishedTableIfMissing(db::Connection& connection, db::Transaction& transaction);
// Adds the run's row in the given transaction, which the caller commits; nothing
// when the table is missing, when the row is there already (a run completed after
// its row was written), or when the user may not write the table. True when the row
// is there afterwards.
bool addFinishedRun(db::Connection& connection, db::Transaction& transaction,
                    const FinishedRun& run);
// The runs that finished on the database, oldest first, read in a transaction of
// its own; none when the table is missing.
std::vector<FinishedRun> readFinishedRuns(db::Connection& connection);

// What one database says of the runs that finished on it.
struct FinishedSide {
    bool finishedTable = false;
    // The run table, made together with the finished table: a database that has it
    // and not the other is one whose user could not create it.
    bool runTable = false;
    std::vector<FinishedRun> runs;
};
// Read in a transaction of its own. Database errors pass to the caller.
FinishedSide readFinishedSide(db::Connection& connection);

// The conversions whose changes a database still holds, oldest first: each undo
// takes its conversion off.
std::vector<std::string> standingConversions(const std::vector<FinishedRun>& runs);

}  // namespace renumbering
