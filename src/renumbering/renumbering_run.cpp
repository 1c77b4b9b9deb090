#include "renumbering/renumbering_run.h"

#include <cstdint>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/transaction.h"
#include "renumbering/appointment_ownership.h"
#include "renumbering/appointment_statements.h"

namespace renumbering {

namespace {

constexpr const char* kBadgeField = "BADGE";

std::string appointmentFailure(const std::string& table, const std::string& oldCode,
                               const std::string& newCode, const std::string& reason) {
    return "Aggiornamento degli appuntamenti non riuscito nella tabella " + table +
           " (dal codice \"" + oldCode + "\" al codice \"" + newCode +
           "\"). La conversione è stata interrotta: il paziente ha già il nuovo codice, "
           "gli appuntamenti di questa tabella hanno ancora quello vecchio.\r\n" +
           reason;
}

}  // namespace

RenumberingRun::RenumberingRun(RunComponents components, RunInteraction& interaction)
    : components_(components), interaction_(interaction) {}

RenumberingRun::~RenumberingRun() = default;

void RenumberingRun::execute() {
    if (!interaction_.confirm(kConfirmText)) {
        return;
    }
    db::DataSet& patients = components_.patients;
    patients.first();
    if (interaction_.updateAppointments()) {
        prepareAppointmentUpdate();
    }
    std::int32_t counter = 0;
    while (!patients.eof()) {
        ++counter;
        const std::string newCode = std::to_string(counter);
        const std::string oldCode = patients.fieldAsText(kBadgeField);
        patients.edit();
        patients.setFieldText(kBadgeField, newCode);
        patients.post();
        if (interaction_.updateAppointments()) {
            updateAppointmentCodes(oldCode, newCode);
        }
        interaction_.showProgress(kProgressPrefix + newCode);
        if (interaction_.stopRequested()) {
            return;
        }
        patients.next();
    }
    interaction_.showEnd(kEndText);
}

void RenumberingRun::prepareAppointmentUpdate() {
    if (ownership_) {
        return;
    }
    // A list read from another database, or read only in part, would carry codes
    // into the wrong tables: refuse before anything changes.
    if (!components_.tables.belongsTo(components_.configConnection)) {
        throw AppointmentUpdateError(
            "L'elenco delle tabelle degli appuntamenti non è stato letto dal database di "
            "configurazione aperto. Premere \"Apri Database\" e attendere che entrambi i "
            "database siano aperti, poi eseguire di nuovo la conversione.");
    }
    try {
        ownership_ = std::make_unique<AppointmentOwnership>(
            AppointmentOwnership::take(components_.configConnection, components_.configTransaction,
                                       components_.tables.names()));
    } catch (const db::DatabaseError& error) {
        throw AppointmentUpdateError(
            std::string("Lettura delle tabelle degli appuntamenti non riuscita; nessun codice "
                        "è stato cambiato.\r\n") +
            error.what());
    }
    statements_ = std::make_unique<AppointmentStatements>(components_.configConnection,
                                                          components_.configTransaction);
}

void RenumberingRun::updateAppointmentCodes(const std::string& oldCode,
                                            const std::string& newCode) {
    prepareAppointmentUpdate();
    for (const std::string& table : components_.tables.names()) {
        // Names that are not plain identifiers, and tables that do not exist, are
        // passed over without a word.
        if (!isPlainIdentifier(table) || !ownership_->hasTable(table)) {
            continue;
        }
        try {
            statements_->update(table, ownership_->rows(table)->keyLength,
                                ownership_->claim(table, oldCode), oldCode, newCode);
            components_.configTransaction.commitRetaining();
        } catch (const db::DatabaseError& error) {
            throw AppointmentUpdateError(appointmentFailure(table, oldCode, newCode, error.what()));
        }
    }
}

}  // namespace renumbering
