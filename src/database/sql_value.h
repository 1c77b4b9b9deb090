#pragma once

#include <ibase.h>

#include <cstdint>
#include <string>

namespace db {

// One column or parameter value exactly as the client library carries it, so that
// a value read can be written back bit for bit.
struct SqlValue {
    short type = SQL_TEXT;  // SQL_xxx, without the nullable bit
    short scale = 0;
    short subType = 0;  // character set for text, blob sub-type for blobs
    short length = 0;   // declared length (sqllen)
    bool isNull = true;
    // The data: the characters for SQL_TEXT and SQL_VARYING (no length prefix), the
    // native bytes for numbers and dates, the 8-byte blob id for blobs and arrays.
    std::string bytes;

    static SqlValue null() { return {}; }
    // A text that the server converts to the column's type.
    static SqlValue text(std::string value);
    static SqlValue integer(int64_t value);

    bool isBlob() const { return type == SQL_BLOB; }
    ISC_QUAD blobId() const;

    // Text form of the value: characters unchanged, numbers in decimal with their
    // scale, dates as YYYY-MM-DD, times as HH:MM:SS.ffff; "" for NULL. Throws a
    // client DatabaseError for a type without a text form (blob ids, arrays).
    std::string asText() const;

    friend bool operator==(const SqlValue&, const SqlValue&) = default;
};

}  // namespace db
