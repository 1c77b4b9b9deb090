/*
 * Keeps the patients table and the given appointment tables reserved for as long as a
 * TableReservation lives. The constructor ends the two running transactions and starts them again
 * with reservations; the destructor does the same without any. When a table is held elsewhere, the
 * constructor gives up its own hold and probes the tables one by one, so that the refusal can name
 * the table. existingTables turns configured names into names that can be reserved and is meant to
 * be called first.
 */
#include "renumbering/table_reservation.h"

#include <algorithm>
#include <set>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/appointment_ownership.h"
#include "renumbering/conversion_marker.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

constexpr const char* kPatientsTable = "ANAGRAFICA";

// Whether another transaction keeps this one table from being reserved now.
bool reservable(db::Connection& connection, const std::string& table) {
    // A separate transaction asks for this table alone, so its failure points at one table. The
    // rollback gives the table up again at once; an error other than a lock goes to the caller.
    db::Transaction probe(connection);
    probe.setReservations({table});
    try {
        probe.start();
    } catch (const db::DatabaseError& error) {
        if (error.isHeldByAnother()) {
            return false;
        }
        throw;
    }
    probe.rollback();
    return true;
}

// The refusal for a table another client holds: named as a conversion when the
// holder marked itself as one.
RunRefused heldRefusal(db::Connection& connection, const std::string& table,
                       const std::string& role) {
    if (const std::optional<MarkedConversion> holder = markedConversion(connection)) {
        return RunRefused(
            texts::tableHeldByConversion(table, role, markedConversionText(*holder, role)));
    }
    return RunRefused(texts::tableHeld(table, role));
}

}  // namespace

TableReservation::TableReservation(const RunComponents& components,
                                   const std::vector<std::string>& appointmentTables)
    : components_(components) {
    try {
        restart({kPatientsTable}, appointmentTables);
    } catch (const db::DatabaseError& error) {
        if (!error.isHeldByAnother()) {
            try {
                restart({}, {});
            } catch (...) {
                // The first error is the one to show.
            }
            throw;
        }
        // The patients table may already be ours when an appointment table fails, so the
        // reservation is dropped before probing; otherwise a probe could run into our own hold.
        // The destructor does not run after a throwing constructor, so nothing else would drop it.
        restart({}, {});
        db::Connection& patients = components_.patients.connection();
        if (!reservable(patients, kPatientsTable)) {
            throw heldRefusal(patients, kPatientsTable, texts::kPatientsRole);
        }
        for (const std::string& table : appointmentTables) {
            if (!reservable(components_.configConnection, table)) {
                throw heldRefusal(components_.configConnection, table, texts::kConfigRole);
            }
        }
        // Each probe succeeded, so the holder has let go in the meantime. The run is still
        // refused, with the appointment tables named as a group.
        throw heldRefusal(components_.configConnection, texts::kAppointmentTables,
                          texts::kConfigRole);
    }
}

TableReservation::~TableReservation() {
    try {
        restart({}, {});
    } catch (...) {
        // A lost connection ended its transaction, and with it the reservation.
    }
}

void TableReservation::restart(const std::vector<std::string>& patientsTables,
                               const std::vector<std::string>& configTables) {
    db::DataSet& patients = components_.patients;
    if (patients.connection().connected()) {
        db::Transaction& transaction = patients.transaction();
        // Reservations are taken when a transaction starts, so a running one has to end first. It
        // ends by commit: uncommitted work that should not last must be rolled back before this is
        // called.
        if (transaction.active()) {
            transaction.commit();
        }
        transaction.setReservations(patientsTables);
        patients.open();
    }
    if (components_.configConnection.connected()) {
        db::Transaction& transaction = components_.configTransaction;
        if (transaction.active()) {
            transaction.commit();
        }
        transaction.setReservations(configTables);
        transaction.start();
    }
}

std::vector<std::string> TableReservation::existingTables(const RunComponents& components,
                                                          const std::vector<std::string>& names) {
    std::vector<std::string> found;
    if (!components.configConnection.connected() || !components.configTransaction.active()) {
        return found;
    }
    std::set<std::string> tables;
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    select.setText(
        "select RDB$RELATION_NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "and RDB$VIEW_BLR is null");
    select.execute();
    while (select.fetch()) {
        tables.insert(db::withoutTrailingBlanks(select.value(0).asText()));
    }
    select.close();
    for (const std::string& name : names) {
        const std::string table = db::upperSqlName(name);
        // The blank-padded catalogue names were trimmed above, and views and system tables left
        // out. Names are compared in upper case and keep the caller's order, so "agenda" followed
        // by "AGENDA" gives one "AGENDA".
        if (isPlainIdentifier(name) && tables.count(table) != 0 &&
            std::find(found.begin(), found.end(), table) == found.end()) {
            found.push_back(table);
        }
    }
    return found;
}

}  // namespace renumbering
