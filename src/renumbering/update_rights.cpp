/*
 * Finds out before a conversion whether the server lets the current user update a table's BADGE
 * column, by running an update that matches no row, and words a refusal for the user; an empty
 * result means no obstacle was found.
 */
#include "renumbering/update_rights.h"

#include "database/database_error.h"
#include "database/sql_statement.h"

namespace renumbering {

std::string badgeUpdateProblem(db::Connection& connection, db::Transaction& transaction,
                               const std::string& table, const std::string& where) {
    try {
        db::SqlStatement probe(connection, transaction);
        probe.setNamedParameters(false);
        // The false condition keeps every row as it is, while the server still checks the
        // statement and the rights. The name goes in as text, so it must be a plain identifier.
        probe.setText("update " + table + " set BADGE = BADGE where 1 = 0");
        probe.execute();
        return "";
    } catch (const db::DatabaseError& error) {
        // A missing table or column is no question of rights, so it is not reported here.
        if (error.hasStatusCode(isc_dsql_relation_err) || error.hasStatusCode(isc_dsql_field_err)) {
            return "";
        }
        std::string why;
        if (error.hasStatusCode(isc_no_priv)) {
            why =
                "l'utente delle credenziali non ha il permesso UPDATE su di essa: chiedere "
                "all'amministratore del database di concederlo";
        } else if (error.hasStatusCode(isc_read_only_view)) {
            why =
                "è una vista di sola lettura: toglierla dall'elenco [Agenda] o indicare la "
                "tabella da cui legge";
        } else {
            why = "il server non ne permette la modifica";
        }
        return "La tabella " + table + " del database " + where + " non può essere aggiornata (" +
               why + "): la conversione non è stata avviata e nessun codice è stato cambiato.\r\n" +
               error.what();
    }
}

}  // namespace renumbering
