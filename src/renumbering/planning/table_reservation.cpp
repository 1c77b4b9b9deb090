/*
 * Reserves tables by ending the run's two transactions and starting them again with the tables
 * named, and gives them up the same way with empty lists. The constructor tries all tables at
 * once, and only when another client is in the way does it probe them singly to name the one held.
 * While the reservation lasts, waiting writes are handed to the ender, whose last scan time
 * release uses to measure the gap left unwatched.
 */
#include "renumbering/planning/table_reservation.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/records/appointment_ownership.h"
#include "renumbering/records/conversion_marker.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

constexpr const char* kPatientsTable = "ANAGRAFICA";

// Whether another transaction keeps this one table from being reserved now.
bool reservable(db::Connection& connection, const std::string& table) {
    // Returns true when a transaction reserving just this table can start; it is rolled back at
    // once, so the probe keeps nothing. Errors other than a table held elsewhere pass to the
    // caller.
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
    : components_(components), ender_([&] {
          // Only where a table is reserved can a write wait on the run.
          std::vector<ReservedDatabase> reserved{
              {&components.patients.connection(), texts::kPatientsRole}};
          if (!appointmentTables.empty()) {
              reserved.push_back({&components.configConnection, texts::kConfigRole});
          }
          return reserved;
      }()) {
    try {
        // The register's side starts first, so a failure on the configuration side can leave
        // ANAGRAFICA reserved. A constructor that throws gets no destructor call, so the handler
        // has to undo that itself.
        restart({kPatientsTable}, appointmentTables);
    } catch (const db::DatabaseError& error) {
        if (!error.isHeldByAnother()) {
            try {
                restart({}, {});
            } catch (...) {
                // The first error is the one to show.
            }
            // The inner handler has ended by now, so this rethrows the error that brought us here,
            // not one from the restart.
            throw;
        }
        // The run's own reservation has to go before the probes, which use transactions of their
        // own and would otherwise find ANAGRAFICA held by this very run.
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
        // Reached when every probe succeeded, as when the holder let go in between: no single
        // table can be named, so the refusal speaks of the appointment tables together.
        throw heldRefusal(components_.configConnection, texts::kAppointmentTables,
                          texts::kConfigRole);
    }
}

TableReservation::~TableReservation() {
    if (released_) {
        return;
    }
    try {
        release();
    } catch (...) {
        // A lost connection ended its transaction, and with it the reservation.
    }
}

void TableReservation::endWaitingWrites(RunInteraction& interaction) {
    ender_.endAll(interaction);
}

void TableReservation::release() {
    // Set before anything can throw, so that the destructor does not release a second time after a
    // failed restart.
    released_ = true;
    // Both reservations end before anything is started again: reopening the register
    // runs its select, and a write begun meanwhile would land.
    endTransactions();
    // A default time point means that no scan was made, and the seconds stay unset. They are taken
    // before the restart, so reopening the register is not counted.
    if (ender_.lastScanEnd() != WaitingWriteEnder::Clock::time_point{}) {
        unwatchedSeconds_ =
            std::chrono::duration<double>(WaitingWriteEnder::Clock::now() - ender_.lastScanEnd())
                .count();
    }
    restart({}, {});
}

void TableReservation::endTransactions() {
    for (const auto& [connection, transaction] :
         {std::pair{&components_.patients.connection(), &components_.patients.transaction()},
          std::pair{&components_.configConnection, &components_.configTransaction}}) {
        // A commit keeps the work still pending in the transaction; a side whose connection is
        // lost or whose transaction has ended is passed over.
        if (connection->connected() && transaction->active()) {
            transaction->commit();
        }
    }
}

void TableReservation::restart(const std::vector<std::string>& patientsTables,
                               const std::vector<std::string>& configTables) {
    endTransactions();
    db::DataSet& patients = components_.patients;
    if (patients.connection().connected()) {
        // Reservations take effect when a transaction starts, so they are set after the old one
        // has ended and before the register opens.
        patients.transaction().setReservations(patientsTables);
        patients.open();
    }
    if (components_.configConnection.connected()) {
        components_.configTransaction.setReservations(configTables);
        components_.configTransaction.start();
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
    // Leaves out system tables and views; a NULL system flag counts as a user table.
    select.setText(
        "select RDB$RELATION_NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
        "and RDB$VIEW_BLR is null");
    select.execute();
    while (select.fetch()) {
        // The server pads names with blanks, which would keep the lookup below from matching.
        tables.insert(db::withoutTrailingBlanks(select.value(0).asText()));
    }
    select.close();
    for (const std::string& name : names) {
        const std::string table = db::upperSqlName(name);
        // The result follows the order given and holds each table once: two spellings that differ
        // only in case yield one entry.
        if (isPlainIdentifier(name) && tables.count(table) != 0 &&
            std::find(found.begin(), found.end(), table) == found.end()) {
            found.push_back(table);
        }
    }
    return found;
}

}  // namespace renumbering
