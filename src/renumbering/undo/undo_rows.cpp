#include "renumbering/undo/undo_rows.h"

#include <unordered_map>

#include "database/connection.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "renumbering/records/own_tables.h"
#include "renumbering/vocabulary/hex_text.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

namespace {

// A name from the server's catalogue, quoted so that it is taken as it stands.
std::string quotedName(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// The table's rows, each as its record key and its primary key's values, handed to
// `row`. The table name is a plain identifier checked by the caller.
template <typename Row>
void readKeys(const RunComponents& components, const std::string& table,
              const std::vector<std::string>& columns, const Row& row) {
    std::string sql = "select RDB$DB_KEY";
    for (const std::string& column : columns) {
        sql += ", " + quotedName(column);
    }
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    select.setText(sql + " from " + table);
    select.execute();
    std::vector<std::string> values(columns.size());
    while (select.fetch()) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            values[i] = select.value(i + 1).asText();
        }
        row(select.value(0).bytes, values);
    }
    select.close();
}

// The values of a primary key as one text, each value's bytes in hex.
std::string joinedKey(const std::vector<std::string>& values) {
    std::string joined;
    for (const std::string& value : values) {
        joined += hexText(value) + " ";
    }
    return joined;
}

}  // namespace

std::vector<std::string> primaryKeyColumns(const RunComponents& components,
                                           const std::string& table) {
    return catalogueNames(
        components.configConnection, components.configTransaction,
        "select s.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s on "
        "s.RDB$INDEX_NAME = c.RDB$INDEX_NAME where c.RDB$RELATION_NAME = ? and "
        "c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' order by s.RDB$FIELD_POSITION",
        table);
}

std::unordered_set<std::string> currentKeys(const RunComponents& components, const UndoTable& table,
                                            const std::vector<UndoRow>& rows, bool keysHold) {
    std::unordered_set<std::string> keys;
    if (keysHold || table.primaryKeyColumns.empty() ||
        primaryKeyColumns(components, table.name) != table.primaryKeyColumns) {
        for (const UndoRow& row : rows) {
            keys.insert(row.recordKey);
        }
        return keys;
    }
    std::unordered_set<std::string> wanted;
    for (const UndoRow& row : rows) {
        wanted.insert(joinedKey(row.primaryKey));
    }
    readKeys(components, table.name, table.primaryKeyColumns,
             [&](const std::string& key, const std::vector<std::string>& values) {
                 if (wanted.count(joinedKey(values)) != 0) {
                     keys.insert(key);
                 }
             });
    return keys;
}

}  // namespace renumbering
