#include "renumbering/planning/update_rights.h"

#include "database/database_error.h"
#include "database/sql_statement.h"
#include "texts/operator_texts.h"

namespace renumbering {

std::string badgeUpdateProblem(db::Connection& connection, db::Transaction& transaction,
                               const std::string& table, const std::string& where) {
    try {
        db::SqlStatement probe(connection, transaction);
        probe.setNamedParameters(false);
        // ROWS 0, not a false condition, which the server would test on every row.
        probe.setText("update " + table + " set BADGE = BADGE rows 0");
        probe.execute();
        return "";
    } catch (const db::DatabaseError& error) {
        if (error.hasStatusCode(isc_dsql_relation_err) || error.hasStatusCode(isc_dsql_field_err)) {
            return "";
        }
        const char* why = texts::kUpdateRefused;
        if (error.hasStatusCode(isc_no_priv)) {
            why = texts::kNoUpdateRight;
        } else if (error.hasStatusCode(isc_read_only_view)) {
            why = texts::kReadOnlyView;
        }
        return texts::tableNotWritable(table, where, why, error.what());
    }
}

}  // namespace renumbering
