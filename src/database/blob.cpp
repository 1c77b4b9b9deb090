/*
 * Reads and writes blobs through the client library in segments of at most 32768 bytes. Reading
 * opens the blob, appends segments until the library reports the end, and closes it; writing
 * creates it, adds pieces and closes it to hand out the id. Both keep the handle in a guard that
 * cancels the blob if an exception leaves before the close.
 */
#include "database/blob.h"

#include <algorithm>
#include <array>

#include "database/connection.h"
#include "database/database_error.h"
#include "database/info_reply.h"
#include "database/transaction.h"

namespace db {

// Closes an open blob handle on the way out; errors while closing are ignored,
// because a failed read or write has already thrown.
class BlobHandle {
public:
    explicit BlobHandle(const ClientApi& api) : api_(api) {}
    ~BlobHandle() {
        // Zero means never opened or already closed, so there is nothing to cancel.
        if (handle_ != 0) {
            ISC_STATUS_ARRAY status{};
            api_.cancel_blob(status, &handle_);
        }
    }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;
    isc_blob_handle* get() { return &handle_; }
    void close(Connection& connection) {
        ISC_STATUS_ARRAY status{};
        api_.close_blob(status, &handle_);
        // Checked before the handle is zeroed: if this throws, a handle that is still open is left
        // for the destructor to cancel.
        connection.check(status, Connection::Call::MayLoseConnection);
        handle_ = 0;
    }

private:
    const ClientApi& api_;
    isc_blob_handle handle_ = 0;
};

namespace {

// The blob's length as the library gives it; 0 when it cannot say.
std::size_t totalLength(const ClientApi& api, isc_blob_handle* blob) {
    if (api.blob_info == nullptr) {
        return 0;
    }
    const char items[] = {isc_info_blob_total_length, isc_info_end};
    std::array<char, 32> reply{};
    ISC_STATUS_ARRAY status{};
    if (api.blob_info(status, blob, sizeof items, items, static_cast<short>(reply.size()),
                      reply.data()) != 0) {
        return 0;
    }
    const auto length =
        findInfoItem(std::string_view(reply.data(), reply.size()), isc_info_blob_total_length);
    // A missing item or a negative number becomes 0, since a negative one cast to size_t would ask
    // reserve() for an enormous size. The result only sizes the buffer, so 0 costs reallocations,
    // not content.
    const std::int64_t bytes = length ? littleEndianInteger(*length) : 0;
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace

std::string readBlob(Connection& connection, Transaction& transaction, const ISC_QUAD& id) {
    connection.requireOpen();
    const ClientApi& api = connection.api();
    BlobHandle blob(api);
    ISC_STATUS_ARRAY status{};
    // The call takes a non-const pointer to the id, hence the copy.
    ISC_QUAD blobId = id;
    api.open_blob2(status, connection.handle(), transaction.handle(), blob.get(), &blobId, 0,
                   nullptr);
    connection.check(status, Connection::Call::MayLoseConnection);
    std::string content;
    // Sized at once: grown while read, a large text (a run's journal) would need half
    // as much again, and twice as much while it is copied.
    content.reserve(totalLength(api, blob.get()));
    std::array<char, 32768> segment{};
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS result =
            api.get_segment(status, blob.get(), &length,
                            static_cast<unsigned short>(segment.size()), segment.data());
        if (result == isc_segstr_eof) {
            break;
        }
        // isc_segment is no error: the segment is longer than the buffer and the next call goes on
        // with its rest. A segment of 40000 bytes arrives as 32768, then 7232.
        if (result != 0 && result != isc_segment) {
            connection.check(status, Connection::Call::MayLoseConnection);
        }
        content.append(segment.data(), length);
    }
    blob.close(connection);
    return content;
}

BlobWriter::BlobWriter(Connection& connection, Transaction& transaction) : connection_(connection) {
    const ClientApi& api = connection.api();
    // Optional entry points: checked before anything is started.
    const auto createBlob = need(api, &ClientApi::create_blob2);
    putSegment_ = need(api, &ClientApi::put_segment);
    connection.requireOpen();
    blob_ = std::make_unique<BlobHandle>(api);
    ISC_STATUS_ARRAY status{};
    createBlob(status, connection.handle(), transaction.handle(), blob_->get(), &id_, 0, nullptr);
    connection.check(status, Connection::Call::MayLoseConnection);
}

// Defined here, where BlobHandle is complete, as unique_ptr needs to delete it.
BlobWriter::~BlobWriter() = default;

void BlobWriter::add(std::string_view bytes) {
    ISC_STATUS_ARRAY status{};
    for (size_t offset = 0; offset < bytes.size();) {
        // The length must fit an unsigned short, so 70000 bytes go out as 32768, 32768 and 4464.
        // Empty input writes no segment.
        const size_t length = std::min<size_t>(bytes.size() - offset, 32768);
        putSegment_(status, blob_->get(), static_cast<unsigned short>(length),
                    bytes.data() + offset);
        connection_.check(status, Connection::Call::MayLoseConnection);
        offset += length;
    }
}

ISC_QUAD BlobWriter::finish() {
    // The id has been known since creation but is returned only after the close succeeds.
    blob_->close(connection_);
    return id_;
}

ISC_QUAD writeBlob(Connection& connection, Transaction& transaction, const std::string& bytes) {
    BlobWriter blob(connection, transaction);
    blob.add(bytes);
    return blob.finish();
}

}  // namespace db
