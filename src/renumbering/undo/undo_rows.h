#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "renumbering/records/undo_data.h"

namespace renumbering {

struct RunComponents;

// The primary key's columns of a configuration table, in key order, as the server
// names them; none without a primary key. Database errors pass to the caller.
std::vector<std::string> primaryKeyColumns(const RunComponents& components,
                                           const std::string& table);

// The record keys that the given rows of the table have now: their own, when the
// database's keys are those the conversion saw; else found by primary key (a row that
// is gone is left out). Without a primary key, the recorded keys.
std::unordered_set<std::string> currentKeys(const RunComponents& components, const UndoTable& table,
                                            const std::vector<UndoRow>& rows, bool keysHold);

}  // namespace renumbering
