#pragma once

#include <string>
#include <vector>

namespace db {
class Connection;
}  // namespace db

namespace renumbering {

// One of the program's own tables whose columns are not those the program writes:
// made by another program, say, or changed by hand.
struct OwnTableDifference {
    std::string table;
    // What differs, one text for the operator each.
    std::vector<std::string> differences;
};

// The run table and the finished runs' table of one database, where they exist,
// against the columns the program writes and reads, read in a transaction of its own;
// none when both fit. A finished runs' table made by an earlier version of the
// program, without the column of the undo file's digest, fits. Database errors pass
// to the caller.
std::vector<OwnTableDifference> ownTableDifferences(db::Connection& connection);

}  // namespace renumbering
