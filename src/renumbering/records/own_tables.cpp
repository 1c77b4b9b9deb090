/*
 * Asks the system catalogue short questions inside a transaction that the caller provides and that
 * is neither started nor ended here, each through one statement with a single positional
 * parameter, closed before the answer is returned.
 */
#include "renumbering/records/own_tables.h"

#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"

namespace renumbering {

bool tableExists(db::Connection& connection, db::Transaction& transaction,
                 const std::string& table) {
    db::SqlStatement exists(connection, transaction);
    exists.setNamedParameters(false);
    exists.setText("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?");
    exists.setParameter(std::size_t{0}, db::SqlValue::text(table));
    exists.execute();
    // count(*) yields a row even when nothing matches, so the value decides, not the fetch.
    const bool found = exists.fetch() && exists.value(0).asText() != "0";
    exists.close();
    return found;
}

std::vector<std::string> catalogueNames(db::Connection& connection, db::Transaction& transaction,
                                        const std::string& sql, const std::string& parameter) {
    db::SqlStatement select(connection, transaction);
    select.setNamedParameters(false);
    select.setText(sql);
    select.setParameter(std::size_t{0}, db::SqlValue::text(parameter));
    select.execute();
    std::vector<std::string> names;
    while (select.fetch()) {
        // Keeps the query's row order and any duplicates.
        names.push_back(db::withoutTrailingBlanks(select.value(0).asText()));
    }
    select.close();
    return names;
}

}  // namespace renumbering
