#include "renumbering/records/own_tables.h"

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
    const bool found = exists.fetch() && exists.value(0).asText() != "0";
    exists.close();
    return found;
}

}  // namespace renumbering
