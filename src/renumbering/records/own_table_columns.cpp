/*
 * Compares the run table and the finished runs' table, as the system catalogue describes them,
 * with two fixed lists of expected columns, and collects operator texts on what does not fit. One
 * query loads both tables into plain values and its transaction ends before the comparison starts.
 * Each expected column is then looked up by name and checked for being computed, for its type and
 * for taking NULL. A second pass goes over the table's own columns and looks for ones that an
 * insert by the program would leave without a value.
 */
#include "renumbering/records/own_table_columns.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "database/connection.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/records/finished_runs.h"
#include "renumbering/records/run_row.h"
#include "texts/table_texts.h"

namespace renumbering {

namespace {

// RDB$FIELD_TYPE values.
constexpr std::int64_t kSmallint = 7;
constexpr std::int64_t kInteger = 8;
constexpr std::int64_t kFloat = 10;
constexpr std::int64_t kDate = 12;
constexpr std::int64_t kTime = 13;
constexpr std::int64_t kChar = 14;
constexpr std::int64_t kBigint = 16;
constexpr std::int64_t kBoolean = 23;
constexpr std::int64_t kDouble = 27;
constexpr std::int64_t kTimestamp = 35;
constexpr std::int64_t kVarchar = 37;
constexpr std::int64_t kBlob = 261;
// RDB$CHARACTER_SET_ID values that take any byte.
constexpr std::int64_t kCharsetNone = 0;
constexpr std::int64_t kCharsetOctets = 1;
// RDB$RELATION_TYPE values.
constexpr std::int64_t kPersistent = 0;
constexpr std::int64_t kView = 1;
constexpr std::int64_t kExternal = 2;

// How a column is judged. This is looser than the declared type: fits() takes what can hold the
// values, so a RUN_ID of varchar(40) passes although the program creates varchar(32).
enum class Kind {
    // Plain ASCII the program makes (identities, stages, times, digests): varchar of
    // at least that many characters, or char of exactly that many, as a char wider
    // than the value comes back padded.
    Text,
    // Bytes of the workstation's names and paths: varchar of at least that many bytes
    // in a character set that takes any byte.
    Octets,
    Integer,
    BinaryBlob,
};

struct ExpectedColumn {
    const char* name;
    // As the program creates it, for the operator.
    const char* type;
    Kind kind;
    // Characters for Text, bytes for Octets; 0 for Integer and BinaryBlob, where fits() does not
    // look at it.
    std::int64_t length;
    // Written as NULL at times: must allow it.
    bool nullable;
    // Tables made by an earlier version lack it; the program then does without.
    bool optional;
};

constexpr const char* kOctets255 = "varchar(255) character set OCTETS";
constexpr const char* kOctets1000 = "varchar(1000) character set OCTETS";

// As the run table is created (runTableSql) and written (RunRecordLock::record).
const std::vector<ExpectedColumn> kRunColumns = {
    {"RUN_ID", "varchar(32)", Kind::Text, 32, false, false},
    {"STAGE", "char(1)", Kind::Text, 1, false, false},
    {"STARTED_AT", "varchar(19)", Kind::Text, 19, false, false},
    {"HOST_NAME", kOctets255, Kind::Octets, 255, false, false},
    {"OS_USER", kOctets255, Kind::Octets, 255, false, false},
    {"APPOINTMENTS", "smallint", Kind::Integer, 0, false, false},
    {"PATIENTS_DATABASE", kOctets1000, Kind::Octets, 1000, false, false},
    {"CONFIG_DATABASE", kOctets1000, Kind::Octets, 1000, false, false},
    // The configuration database's record has no journal.
    {"JOURNAL", "blob sub_type 0", Kind::BinaryBlob, 0, true, false},
    {"JOURNAL_SHA256", "char(64)", Kind::Text, 64, true, false},
};

// As the finished runs' table is created and written (finished_runs.cpp).
const std::vector<ExpectedColumn> kFinishedColumns = {
    {"SEQ", "integer", Kind::Integer, 0, false, false},
    {"RUN_ID", "varchar(32)", Kind::Text, 32, false, false},
    // NULL for a conversion.
    {"UNDOES", "varchar(32)", Kind::Text, 32, true, false},
    {"STARTED_AT", "varchar(19)", Kind::Text, 19, false, false},
    // Where the run began and whether its pair keeps it; NULL in rows of an earlier
    // version.
    {"HOST_NAME", kOctets255, Kind::Octets, 255, true, true},
    {"OS_USER", kOctets255, Kind::Octets, 255, true, true},
    {"PAIRED", "smallint", Kind::Integer, 0, true, true},
    // NULL for an undo, which has no undo file.
    {kUndoDigestColumn, "char(64)", Kind::Text, 64, true, true},
};

// One column with the catalogue's own codes and its flags. readTables fills every field from the
// row, with a NULL in the catalogue read as 0.
struct FoundColumn {
    std::int64_t type = 0;
    std::int64_t subType = 0;
    // Zero or negative: a numeric(9,2) is stored as an integer type with scale -2.
    std::int64_t scale = 0;
    // Characters where the catalogue gives a character length, otherwise the field's length in
    // bytes.
    std::int64_t length = 0;
    std::int64_t charset = 0;
    bool notNull = false;
    bool hasDefault = false;
    bool computed = false;
};

struct FoundTable {
    std::int64_t relationType = kPersistent;
    // In the table's order.
    std::vector<std::pair<std::string, FoundColumn>> columns;
};

// readTables takes the selected columns by position, 0 to 10, so a change of their order must be
// made in both places. The names are trimmed because they serve as map keys and are compared for
// equality, while the catalogue pads them. Type and length come from the column's domain in
// RDB$FIELDS; NOT NULL and a default can be set on the column or on its domain, so both are looked
// at.
constexpr const char* kColumnsSql =
    "select trim(r.RDB$RELATION_NAME), coalesce(r.RDB$RELATION_TYPE, 0), "
    "trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, coalesce(f.RDB$FIELD_SUB_TYPE, 0), "
    "coalesce(f.RDB$FIELD_SCALE, 0), coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH), "
    "coalesce(f.RDB$CHARACTER_SET_ID, 0), coalesce(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
    "iif(rf.RDB$DEFAULT_SOURCE is null and f.RDB$DEFAULT_SOURCE is null, 0, 1), "
    "iif(f.RDB$COMPUTED_BLR is null, 0, 1) "
    "from RDB$RELATIONS r "
    "join RDB$RELATION_FIELDS rf on rf.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
    "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "where r.RDB$RELATION_NAME in (?, ?) "
    "order by 1, rf.RDB$FIELD_POSITION";

std::int64_t number(const db::SqlValue& value) {
    return value.isNull ? 0 : std::stoll(value.asText());
}

// Each row describes one column and repeats its table's name and type, so the first row of a table
// creates its entry and later rows append to it. A table that the catalogue lacks gets no entry,
// which is how the caller tells that it is absent.
std::map<std::string, FoundTable> readTables(db::Connection& connection) {
    std::map<std::string, FoundTable> tables;
    db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
    transaction.start();
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    select.setText(kColumnsSql);
    select.setParameter(std::size_t{0}, db::SqlValue::text(kRunTable));
    select.setParameter(std::size_t{1}, db::SqlValue::text(kFinishedTable));
    select.execute();
    while (select.fetch()) {
        FoundTable& table = tables[select.value(0).asText()];
        table.relationType = number(select.value(1));
        FoundColumn column;
        column.type = number(select.value(3));
        column.subType = number(select.value(4));
        column.scale = number(select.value(5));
        column.length = number(select.value(6));
        column.charset = number(select.value(7));
        column.notNull = number(select.value(8)) != 0;
        column.hasDefault = number(select.value(9)) != 0;
        column.computed = number(select.value(10)) != 0;
        // The query sorts by field position, so appending keeps the table's order.
        table.columns.emplace_back(select.value(2).asText(), column);
    }
    select.close();
    transaction.commit();
    return tables;
}

std::string sized(const char* type, std::int64_t length) {
    return std::string(type) + "(" + std::to_string(length) + ")";
}

// Words the found type in the style of ExpectedColumn::type, so the operator can hold one against
// the other. It serves the message only; whether the column is accepted is decided in fits().
std::string foundType(const FoundColumn& found) {
    const bool octets = found.charset == kCharsetOctets;
    switch (found.type) {
        case kSmallint:
        case kInteger:
        case kBigint:
            // The type code alone would call a numeric column an integer. A scale of -2 gives
            // "numeric, 2 decimali".
            if (found.scale != 0) {
                return "numeric, " + std::to_string(-found.scale) + " decimali";
            }
            return found.type == kSmallint  ? "smallint"
                   : found.type == kInteger ? "integer"
                                            : "bigint";
        case kChar:
        case kVarchar:
            // OCTETS is the only character set named: a varchar(255) in another set reads
            // "varchar(255)" beside the expected "varchar(255) character set OCTETS".
            return sized(found.type == kChar ? "char" : "varchar", found.length) +
                   (octets ? " character set OCTETS" : "");
        case kBlob:
            return "blob sub_type " + std::to_string(found.subType);
        case kFloat:
            return "float";
        case kDouble:
            return "double precision";
        case kDate:
            return "date";
        case kTime:
            return "time";
        case kTimestamp:
            return "timestamp";
        case kBoolean:
            return "boolean";
        default:
            return texts::otherColumnType(found.type);
    }
}

// Looks at type, length, scale and character set only; the computed, NOT NULL and default flags
// are weighed in differences().
bool fits(const ExpectedColumn& expected, const FoundColumn& found) {
    switch (expected.kind) {
        case Kind::Text:
            // For an expected length of 32, varchar(32), varchar(40) and char(32) pass;
            // varchar(20) and char(40) do not.
            return (found.type == kVarchar && found.length >= expected.length) ||
                   (found.type == kChar && found.length == expected.length);
        case Kind::Octets:
            // A char is turned down at any length, since its padding could not be told from blanks
            // that belong to the value.
            return found.type == kVarchar && found.length >= expected.length &&
                   (found.charset == kCharsetNone || found.charset == kCharsetOctets);
        case Kind::Integer:
            // The width is not compared: a bigint passes where a smallint is created. The scale
            // must be 0, because a numeric column carries the same type codes.
            return (found.type == kSmallint || found.type == kInteger || found.type == kBigint) &&
                   found.scale == 0;
        case Kind::BinaryBlob:
            // Subtype 1 is a text blob, so only subtype 0 is taken for the journal's bytes.
            return found.type == kBlob && found.subType == 0;
    }
    return false;
}

// Texts come in the order of the expected list, then those for extra columns in the table's order.
// An expected column gives at most one text, for the first check it fails.
std::vector<std::string> differences(const FoundTable& table,
                                     const std::vector<ExpectedColumn>& expectedColumns) {
    // For anything but a persistent table this one text is the whole answer, and the columns are
    // not compared.
    if (table.relationType != kPersistent) {
        return {table.relationType == kView       ? texts::kOwnTableIsView
                : table.relationType == kExternal ? texts::kOwnTableIsExternal
                                                  : texts::kOwnTableIsTemporary};
    }
    std::vector<std::string> found;
    for (const ExpectedColumn& expected : expectedColumns) {
        const auto column =
            std::find_if(table.columns.begin(), table.columns.end(),
                         [&](const auto& named) { return named.first == expected.name; });
        if (column == table.columns.end()) {
            // Optional excuses only absence: where such a column exists, it goes through the same
            // checks as the others.
            if (!expected.optional) {
                found.push_back(texts::ownColumnMissing(expected.name, expected.type));
            }
            continue;
        }
        const FoundColumn& actual = column->second;
        // Checked before the type, as a computed column cannot be written even when its type fits.
        if (actual.computed) {
            found.push_back(texts::ownColumnComputed(expected.name));
        } else if (!fits(expected, actual)) {
            found.push_back(texts::ownColumnType(expected.name, foundType(actual), expected.type));
        } else if (expected.nullable && actual.notNull) {
            // Only this direction counts: a column that allows NULL where the program always
            // writes a value is accepted.
            found.push_back(texts::ownColumnNotNull(expected.name));
        }
    }
    // A column the program does not write must take its default, or NULL.
    for (const auto& [name, column] : table.columns) {
        // The init capture gives the lambda a real reference, since C++17 does not let it capture
        // a structured binding.
        const bool written = std::any_of(
            expectedColumns.begin(), expectedColumns.end(),
            [&name = name](const ExpectedColumn& expected) { return name == expected.name; });
        // An insert that leaves out a NOT NULL column without a default fails, so one such extra
        // column would stop the program's writes. A computed column supplies its own value.
        if (!written && column.notNull && !column.hasDefault && !column.computed) {
            found.push_back(texts::ownColumnRequired(name));
        }
    }
    return found;
}

}  // namespace

std::vector<OwnTableDifference> ownTableDifferences(db::Connection& connection) {
    std::vector<OwnTableDifference> differing;
    const std::map<std::string, FoundTable> tables = readTables(connection);
    // The pairs hold pointers to the lists, so the column lists are not copied; the run table
    // comes first in the result.
    for (const auto& [name, expected] :
         {std::pair{kRunTable, &kRunColumns}, std::pair{kFinishedTable, &kFinishedColumns}}) {
        const auto table = tables.find(name);
        // An absent table is no difference.
        if (table == tables.end()) {
            continue;
        }
        std::vector<std::string> found = differences(table->second, *expected);
        // A table that fits leaves no entry, so callers can take an empty result as "nothing
        // differs".
        if (!found.empty()) {
            differing.push_back({name, std::move(found)});
        }
    }
    return differing;
}

}  // namespace renumbering
