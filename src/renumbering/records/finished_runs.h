#pragma once

#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
class Transaction;
}  // namespace db

#include "renumbering/records/own_tables.h"

namespace renumbering {

// The column of a conversion's undo file's digest; a table made by an earlier version
// lacks it.
inline constexpr const char* kUndoDigestColumn = "UNDO_SHA256";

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
    // The SHA-256 of the conversion's undo file, in hex: what an undo checks the file
    // it is given against. Empty for an undo, and where the database keeps none.
    std::string undoSha256;
};

// Creates the table when missing, in the given transaction, which the caller
// commits; a table of an earlier version gets the columns it lacks. A user who may
// not create it (an administrator made the run table, say) still converts: the run
// then keeps no row, and an undo of it is refused later as one of another pair.
void createFinishedTableIfMissing(db::Connection& connection, db::Transaction& transaction);
// Adds the columns that a table made by an earlier version lacks (where a run began,
// whether its pair keeps it, the undo file's digest), each in a transaction of its
// own. A user who may not alter the table still converts: the conversion then keeps
// less, and its undo is refused later for want of a digest.
void addMissingFinishedColumns(db::Connection& connection);
// Adds the run's row in the given transaction, which the caller commits, with its
// undo file's digest where the table has the column; nothing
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
