#pragma once

#include <string>
#include <vector>

namespace db {

// The database parameter buffer: version 1, then user name and password in the
// order of the "name=value" lines, values' bytes unchanged. Other lines are
// refused, as is a value over 255 bytes; the error never shows the value.
std::string buildDatabaseParameterBuffer(const std::vector<std::string>& paramLines);

// The transaction parameter buffer: version 3, read committed, record versions,
// no wait.
std::string buildTransactionParameterBuffer();
// The same for a transaction that only reads.
std::string buildReadOnlyTransactionParameterBuffer();

}  // namespace db
