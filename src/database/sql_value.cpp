#include "database/sql_value.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "database/database_error.h"
#include "texts/database_texts.h"

namespace db {

namespace {

template <typename T>
T load(const std::string& bytes) {
    // Zero-filled first and copied up to the shorter size, so short or empty bytes leave the rest
    // zero instead of reading past the string.
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
    return value;
}

std::string scaledInteger(int64_t value, int scale) {
    if (scale >= 0) {
        std::string text = std::to_string(value);
        // Zero gets no padding: 12 with scale 2 becomes "1200", but 0 stays "0".
        if (value != 0) {
            text.append(static_cast<size_t>(scale), '0');
        }
        return text;
    }
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so that the smallest int64 needs no special case.
    uint64_t magnitude =
        negative ? ~static_cast<uint64_t>(value) + 1 : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    const size_t places = static_cast<size_t>(-scale);
    // Pads so that one digit always stands before the point: 5 with scale -2 becomes "005", then
    // "0.05".
    if (digits.size() <= places) {
        digits.insert(0, places - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - places, 1, '.');
    return negative ? "-" + digits : digits;
}

template <typename T>
std::string shortest(T value) {
    // Without a precision, to_chars writes the fewest digits that read back as the same T, so a
    // float must not be widened to double first. It adds no terminator; result.ptr marks the end.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Days since 1858-11-17, the client library's day zero, as a civil date.
std::string dateText(ISC_DATE days) {
    // Howard Hinnant's days-to-civil, shifted from 1970-01-01 to 1858-11-17.
    int64_t z = static_cast<int64_t>(days) - 40587 + 719468;
    // Years are counted from 1 March, which puts the leap day last. Day 0 gives z = 678881, era 4,
    // yoe 258, doy 261 and mp 8, hence 1858-11-17. The negative branch makes the division round
    // down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day));
    return buffer;
}

std::string timeText(ISC_TIME time) {
    // The unit is a ten-thousandth of a second: 450305000 gives "12:30:30.5000".
    const unsigned fraction = time % 10000;
    const unsigned seconds = time / 10000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u.%04u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, fraction);
    return buffer;
}

}  // namespace

SqlValue SqlValue::text(std::string value) {
    SqlValue result;
    result.type = SQL_TEXT;
    // The length must fit a short, so it stops at 32767 while bytes keeps the whole text.
    result.length = static_cast<short>(std::min<size_t>(value.size(), 32767));
    result.isNull = false;
    result.bytes = std::move(value);
    return result;
}

SqlValue SqlValue::integer(int64_t value) {
    SqlValue result;
    result.type = SQL_INT64;
    result.length = sizeof(int64_t);
    result.isNull = false;
    result.bytes.assign(reinterpret_cast<const char*>(&value), sizeof value);
    return result;
}

ISC_QUAD SqlValue::blobId() const {
    return load<ISC_QUAD>(bytes);
}

std::string SqlValue::asText() const {
    if (isNull) {
        return {};
    }
    switch (type) {
        case SQL_TEXT:
        case SQL_VARYING:
            return bytes;
        case SQL_SHORT:
            return scaledInteger(load<int16_t>(bytes), scale);
        case SQL_LONG:
            return scaledInteger(load<int32_t>(bytes), scale);
        case SQL_INT64:
            return scaledInteger(load<int64_t>(bytes), scale);
        case SQL_FLOAT:
            return shortest(load<float>(bytes));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            // A dialect-1 NUMERIC arrives as a double with a scale that is not to be
            // applied again.
            return shortest(load<double>(bytes));
        case SQL_TYPE_DATE:
            return dateText(load<ISC_DATE>(bytes));
        case SQL_TYPE_TIME:
            return timeText(load<ISC_TIME>(bytes));
        case SQL_TIMESTAMP: {
            const auto stamp = load<ISC_TIMESTAMP>(bytes);
            return dateText(stamp.timestamp_date) + " " + timeText(stamp.timestamp_time);
        }
        case SQL_BOOLEAN:
            return load<unsigned char>(bytes) != 0 ? "TRUE" : "FALSE";
        default:
            throw DatabaseError::client(texts::valueTypeUnreadable(type));
    }
}

}  // namespace db
