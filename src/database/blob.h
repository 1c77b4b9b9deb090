#pragma once

#include <ibase.h>

#include <memory>
#include <string>
#include <string_view>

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
// points.
ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const std::string& bytes);

class BlobHandle;

// A new blob written piece by piece, so that a large one is never held whole.
// Lifetime: the connection and the transaction must outlive it; a blob not finished
// is cancelled when it is destroyed. Throws as writeBlob.
class BlobWriter {
public:
    BlobWriter(Connection& connection, Transaction& transaction);
    ~BlobWriter();
    BlobWriter(const BlobWriter&) = delete;
    BlobWriter& operator=(const BlobWriter&) = delete;

    void add(std::string_view bytes);
    // Closes the blob; its id, for storing in a column.
    ISC_QUAD finish();

private:
    Connection& connection_;
    std::unique_ptr<BlobHandle> blob_;
    ISC_QUAD id_{};
    decltype(&isc_put_segment) putSegment_ = nullptr;
};

}  // namespace db
