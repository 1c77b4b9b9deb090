#include "renumbering/records/appointment_ownership.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// The plain decimal form of a number written as text, blanks around it allowed:
// no sign for zero, no leading zeros, no trailing zeros after the point.
std::optional<std::string> plainDecimal(const std::string& text) {
    std::size_t at = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ');
    if (at == std::string::npos) {
        return std::nullopt;
    }
    bool negative = false;
    if (text[at] == '-' || text[at] == '+') {
        negative = text[at] == '-';
        ++at;
    }
    std::string whole;
    std::string fraction;
    bool point = false;
    bool digits = false;
    for (; at <= end; ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            (point ? fraction : whole) += c;
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
    if (whole.empty()) {
        whole = "0";
    }
    std::string plain = whole + (fraction.empty() ? "" : "." + fraction);
    return (negative && plain != "0") ? "-" + plain : plain;
}

bool isNumericType(short type) {
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 || type == SQL_FLOAT ||
           type == SQL_DOUBLE || type == SQL_D_FLOAT;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// What the count groups by. A text column's collation may take two values for one
// ("ab" and "AB" where case is ignored) that the run tells apart, byte by byte: its
// bytes are grouped then. Collation 0 is each character set's own, by bytes.
std::string groupingOf(const db::ColumnInfo& badge) {
    const bool text = badge.type == SQL_TEXT || badge.type == SQL_VARYING;
    const int collation = (static_cast<unsigned short>(badge.subType) >> 8U) & 0xFF;
    if (!text || collation == 0 || badge.length <= 0) {
        return "BADGE";
    }
    return "cast(BADGE as varchar(" + std::to_string(badge.length) + ") character set OCTETS)";
}

// The longest name Firebird 3 keeps for a table.
constexpr std::size_t kMaxNameLength = 31;

// Why the server could not read the table, when that means it is no usable table.
std::string unusableTable(const db::DatabaseError& error) {
    if (error.hasStatusCode(isc_dsql_relation_err)) {
        return texts::kTableMissing;
    }
    if (error.hasStatusCode(isc_dsql_field_err)) {
        return texts::kTableWithoutBadge;
    }
    // A plain name that breaks the statement's syntax is a reserved word.
    if (error.hasStatusCode(isc_dsql_token_unk_err) || error.sqlCode() == -104) {
        return texts::kReservedWord;
    }
    return {};
}

}  // namespace

bool isPlainIdentifier(const std::string& name) {
    if (name.empty() || !isAsciiLetter(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$') {
            return false;
        }
    }
    return true;
}

AppointmentOwnership AppointmentOwnership::take(db::Connection& connection,
                                                db::Transaction& transaction,
                                                const std::vector<std::string>& tables,
                                                const RowsRead& onRows) {
    AppointmentOwnership ownership = find(connection, transaction, tables);
    ownership.read(connection, transaction, onRows);
    return ownership;
}

AppointmentOwnership AppointmentOwnership::find(db::Connection& connection,
                                                db::Transaction& transaction,
                                                const std::vector<std::string>& tables) {
    AppointmentOwnership ownership;
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    for (const std::string& table : tables) {
        const std::string key = db::upperSqlName(table);
        if (!isPlainIdentifier(table) || ownership.tables_.count(key) != 0 ||
            ownership.problems_.count(key) != 0) {
            continue;
        }
        if (table.size() > kMaxNameLength) {
            ownership.problems_[key] = texts::kNameTooLong;
            continue;
        }
        try {
            select.setText("select RDB$DB_KEY, BADGE from " + table);
            select.prepare();
        } catch (const db::DatabaseError& error) {
            if (std::string problem = unusableTable(error); !problem.empty()) {
                ownership.problems_[key] = std::move(problem);
                continue;
            }
            throw std::runtime_error(texts::tableError(table, error.what()));
        }
        TableRows& rows = ownership.tables_[key];
        const db::ColumnInfo& badge = select.columns().at(1);
        rows.keyLength = static_cast<std::size_t>(select.columns().at(0).length);
        rows.numeric = isNumericType(badge.type);
        ownership.groupedBy_[key] = groupingOf(badge);
        ownership.found_.push_back(table);
    }
    return ownership;
}

void AppointmentOwnership::read(db::Connection& connection, db::Transaction& transaction,
                                const RowsRead& onRows, RowSink* sink) {
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    for (const std::string& table : found_) {
        readTable(select, table, tables_.at(db::upperSqlName(table)), onRows, sink);
    }
}

void AppointmentOwnership::count(db::Connection& connection, db::Transaction& transaction,
                                 const RowsRead& onRows) {
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    for (const std::string& table : found_) {
        const std::string key = db::upperSqlName(table);
        TableRows& rows = tables_.at(key);
        if (!countTable(select, table, rows)) {
            readTable(select, table, rows, onRows, nullptr);
        } else if (onRows) {
            onRows(key, rows.rowsRead, true);
        }
    }
}

void AppointmentOwnership::readTable(db::SqlStatement& select, const std::string& table,
                                     TableRows& rows, const RowsRead& onRows, RowSink* sink) {
    const std::string key = db::upperSqlName(table);
    std::size_t read = 0;
    CodeKeys::Builder keys(rows.keyLength);
    rows.rowsWithoutCode = 0;
    try {
        const std::vector<std::string> extra =
            sink != nullptr ? sink->beginTable(key, rows) : std::vector<std::string>{};
        std::string sql = "select RDB$DB_KEY, BADGE";
        for (const std::string& column : extra) {
            sql += ", " + db::quotedSqlName(column);
        }
        sql += " from ";
        sql += table;
        select.setText(sql);
        select.execute();
        std::vector<std::string> values(extra.size());
        while (select.fetch()) {
            if (++read % kRowsReported == 0 && onRows) {
                onRows(key, read, false);
            }
            const db::SqlValue badge = select.value(1);
            const std::optional<std::string> code =
                badge.isNull ? std::nullopt : codeKey(rows, badge.asText());
            if (code) {
                keys.add(*code, select.value(0).bytes);
            } else if (!badge.isNull) {
                ++rows.rowsWithoutCode;
            }
            if (sink != nullptr) {
                for (std::size_t i = 0; i < values.size(); ++i) {
                    values[i] = select.value(i + 2).asText();
                }
                sink->row(select.value(0).bytes, code, values);
            }
        }
        select.close();
    } catch (const db::DatabaseError& error) {
        throw std::runtime_error(texts::tableError(table, error.what()));
    }
    rows.keysByCode = keys.finish();
    rows.rowsRead = read;
    if (onRows) {
        onRows(key, read, true);
    }
}

bool AppointmentOwnership::countTable(db::SqlStatement& select, const std::string& table,
                                      TableRows& rows) {
    const std::string& grouping = groupedBy_.at(db::upperSqlName(table));
    try {
        // As a DBA would count them: a least key per code would cost the engine a
        // tenth more where the codes are many.
        select.setText("select " + grouping + ", count(*) from " + table + " group by 1");
        select.prepare();
    } catch (const db::DatabaseError& error) {
        if (error.isLostConnection()) {
            throw std::runtime_error(texts::tableError(table, error.what()));
        }
        return false;
    }
    CodeKeys::Builder keys(rows.keyLength);
    rows.rowsRead = 0;
    rows.rowsWithoutCode = 0;
    try {
        select.execute();
        while (select.fetch()) {
            const db::SqlValue badge = select.value(0);
            const auto held = static_cast<std::size_t>(std::stoull(select.value(1).asText()));
            rows.rowsRead += held;
            const std::optional<std::string> code =
                badge.isNull ? std::nullopt : codeKey(rows, badge.asText());
            if (code) {
                // Values the server tells apart and the run does not ("7" and "7 ")
                // are one code here, as in read().
                keys.addCounted(*code, held);
            } else if (!badge.isNull) {
                rows.rowsWithoutCode += held;
            }
        }
        select.close();
    } catch (const db::DatabaseError& error) {
        throw std::runtime_error(texts::tableError(table, error.what()));
    }
    rows.keysByCode = keys.finish();
    return true;
}

AppointmentOwnership AppointmentOwnership::fromTables(Tables tables) {
    AppointmentOwnership ownership;
    ownership.tables_ = std::move(tables);
    return ownership;
}

AppointmentOwnership::TableRows AppointmentOwnership::takeRows(const std::string& table) {
    TableRows& rows = tables_.at(db::upperSqlName(table));
    TableRows taken{rows.keyLength, rows.numeric, {}, rows.rowsRead, rows.rowsWithoutCode};
    std::swap(taken.keysByCode, rows.keysByCode);
    return taken;
}

bool AppointmentOwnership::hasTable(const std::string& table) const {
    return tables_.count(db::upperSqlName(table)) != 0;
}

const AppointmentOwnership::TableRows* AppointmentOwnership::rows(const std::string& table) const {
    const auto found = tables_.find(db::upperSqlName(table));
    return found == tables_.end() ? nullptr : &found->second;
}

std::optional<std::string> AppointmentOwnership::codeKey(const TableRows& rows,
                                                         const std::string& code) {
    if (rows.numeric) {
        return plainDecimal(code);
    }
    return db::withoutTrailingBlanks(code);
}

std::string AppointmentOwnership::problem(const std::string& table) const {
    const auto found = problems_.find(db::upperSqlName(table));
    return found == problems_.end() ? std::string() : found->second;
}

std::optional<std::size_t> AppointmentOwnership::claim(const std::string& table,
                                                       const std::string& oldCode) {
    const auto found = tables_.find(db::upperSqlName(table));
    if (found == tables_.end()) {
        return std::nullopt;
    }
    const auto code = codeKey(found->second, oldCode);
    if (!code) {
        return std::nullopt;
    }
    const CodeKeys& byCode = found->second.keysByCode;
    const std::size_t at = byCode.find(*code);
    if (at == byCode.size()) {
        return std::nullopt;
    }
    std::vector<bool>& claimed = claimed_[found->first];
    claimed.resize(byCode.size());
    if (claimed[at]) {
        return std::nullopt;
    }
    claimed[at] = true;
    return at;
}

}  // namespace renumbering
