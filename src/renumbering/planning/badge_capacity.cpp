/*
 * Tells from the declared type of a table's BADGE column whether the codes of a run fit, without
 * writing to the table. Codes rise from 1, so testing the last one covers the others. Text columns
 * are measured by its number of digits, small and plain integers by its value. A column of another
 * type, or one that is not found, leaves both capacity and problem empty, which lets the run pass.
 */
#include "renumbering/planning/badge_capacity.h"

#include <cstdint>

#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

constexpr const char* kBadgeTypeSql =
    "select f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE "
    "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "where rf.RDB$RELATION_NAME = ? and rf.RDB$FIELD_NAME = 'BADGE'";

// RDB$FIELD_TYPE values.
constexpr std::int64_t kSmallint = 7;
constexpr std::int64_t kInteger = 8;
constexpr std::int64_t kChar = 14;
constexpr std::int64_t kVarchar = 37;

// A null counts as 0, so a column without a scale is read as having no decimals.
std::int64_t number(const db::SqlValue& value) {
    return value.isNull ? 0 : std::stoll(value.asText());
}

}  // namespace

BadgeColumn badgeColumn(db::Connection& connection, db::Transaction& transaction,
                        const std::string& table, std::size_t lastCode) {
    BadgeColumn column;
    column.table = table;
    if (lastCode == 0) {
        return column;
    }
    column.longestCode = std::to_string(lastCode);
    db::SqlStatement lookup(connection, transaction);
    lookup.setNamedParameters(false);
    lookup.setText(kBadgeTypeSql);
    lookup.setParameter(std::size_t{0}, db::SqlValue::text(db::upperSqlName(table)));
    lookup.execute();
    if (!lookup.fetch()) {
        lookup.close();
        return column;
    }
    const std::int64_t type = number(lookup.value(0));
    const db::SqlValue characters = lookup.value(1);
    const std::int64_t bytes = number(lookup.value(2));
    const std::int64_t scale = number(lookup.value(3));
    lookup.close();

    const std::string& longest = column.longestCode;
    if (type == kChar || type == kVarchar) {
        // The length in characters is what digits are counted against; the length in bytes stands
        // in where the system table has none.
        const std::int64_t width = characters.isNull ? bytes : number(characters);
        column.capacity = texts::badgeWidth(width);
        if (static_cast<std::int64_t>(longest.size()) > width) {
            column.problem = texts::badgeTooNarrow(table, column.capacity, longest);
        }
    } else if (type == kSmallint || type == kInteger) {
        std::int64_t largest = type == kSmallint ? 32767 : 2147483647;
        // A negative scale gives up one digit per step to decimals: an integer column with scale
        // -2 goes from 2147483647 to 21474836.
        for (std::int64_t s = scale; s < 0; ++s) {
            largest /= 10;
        }
        column.capacity = texts::badgeLargest(largest);
        if (static_cast<std::int64_t>(lastCode) > largest) {
            column.problem = texts::badgeTooNarrow(table, column.capacity, longest);
        }
    }
    return column;
}

}  // namespace renumbering
