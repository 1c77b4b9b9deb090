#pragma once

#include <ibase.h>

#include <string>

namespace db {

class Connection;
class Transaction;

// Reads a whole blob in the given transaction.
std::string readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id);

// Writes a new blob and returns its id, for storing in a column.
ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const std::string& bytes);

}  // namespace db
