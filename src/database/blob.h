#pragma once

#include <ibase.h>

#include <string>

namespace db {

class Connection;
class Transaction;

// Blobs of a transaction over the given connection. Both throw DatabaseError:
// kDatabaseClosed, or the server's error (an error that says the connection is lost
// force-closes it first). An open blob is cancelled on the way out.

// Reads a whole blob in the given transaction.
std::string readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id);

// Writes a new blob and returns its id, for storing in a column. Throws a client
// error before anything else when the client library lacks the blob-writing entry
// points, which only tests and tools need.
ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const std::string& bytes);

}  // namespace db
