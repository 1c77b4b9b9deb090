/*
 * Records which rows of each agenda table carry which badge code, so that a row's owner can still
 * be told after codes change. The snapshot is taken once, inside the caller's transaction, and
 * groups row keys by table and code. Claiming a code hands over its keys and forgets them, so no
 * row is given out twice. Table names are matched in upper-cased form, codes without trailing
 * blanks.
 */
#include "renumbering/appointment_ownership.h"

#include <cctype>

#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"

namespace renumbering {

namespace {

// SQL compares texts as if the shorter were padded with blanks.
std::string withoutTrailingBlanks(std::string text) {
    // "AB  " becomes "AB", and a text of blanks alone becomes empty.
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool missingTableOrColumn(const db::DatabaseError& error) {
    return error.hasStatusCode(isc_dsql_relation_err) || error.hasStatusCode(isc_dsql_field_err);
}

}  // namespace

// Table names are pasted unquoted into the select below, so blanks, quotes and punctuation other
// than _ and $ are refused, as is a leading digit.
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
                                                const std::vector<std::string>& tables) {
    AppointmentOwnership ownership;
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    for (const std::string& table : tables) {
        const std::string key = db::upperSqlName(table);
        if (!isPlainIdentifier(table) || ownership.tables_.count(key) != 0) {
            continue;
        }
        select.setText("select RDB$DB_KEY, BADGE from " + table);
        try {
            select.execute();
        } catch (const db::DatabaseError& error) {
            // Such a table gets no entry, so hasTable answers false for it; any other database
            // error ends the whole snapshot.
            if (missingTableOrColumn(error)) {
                continue;
            }
            throw;
        }
        // Made before the first fetch, so a table without rows still counts as present.
        TableRows& rows = ownership.tables_[key];
        rows.keyLength = static_cast<std::size_t>(select.columns().at(0).length);
        while (select.fetch()) {
            const db::SqlValue badge = select.value(1);
            if (badge.isNull) {
                continue;
            }
            // Keys of one code are joined end to end without separators; with a keyLength of 8,
            // three rows give 24 bytes, to be cut every 8.
            rows.keysByCode[withoutTrailingBlanks(badge.asText())] += select.value(0).bytes;
        }
        select.close();
    }
    return ownership;
}

bool AppointmentOwnership::hasTable(const std::string& table) const {
    return tables_.count(db::upperSqlName(table)) != 0;
}

// The pointer leads into this object's map and must not outlive it; null means the table was not
// recorded.
const AppointmentOwnership::TableRows* AppointmentOwnership::rows(const std::string& table) const {
    const auto found = tables_.find(db::upperSqlName(table));
    return found == tables_.end() ? nullptr : &found->second;
}

std::string AppointmentOwnership::claim(const std::string& table, const std::string& oldCode) {
    const auto found = tables_.find(db::upperSqlName(table));
    if (found == tables_.end()) {
        return {};
    }
    auto& byCode = found->second.keysByCode;
    const auto keys = byCode.find(withoutTrailingBlanks(oldCode));
    if (keys == byCode.end()) {
        return {};
    }
    // Moved out and then erased, so a second claim of the same code returns an empty string, as an
    // unknown table or code does.
    std::string claimed = std::move(keys->second);
    byCode.erase(keys);
    return claimed;
}

}  // namespace renumbering
