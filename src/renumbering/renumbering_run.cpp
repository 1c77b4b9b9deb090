#include "renumbering/renumbering_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <unordered_map>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "database/transaction.h"
#include "renumbering/appointment_ownership.h"
#include "renumbering/appointment_statements.h"
#include "renumbering/message_text.h"
#include "renumbering/run_plan.h"
#include "renumbering/run_report.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char* kBadgeField = "BADGE";
constexpr const char* kIdField = "CODICE_CLIENTE";
constexpr const char* kAgainHint =
    "Premere di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è caduta) per "
    "completare la conversione: i pazienti e gli appuntamenti rimasti seguiranno i codici "
    "giusti.";

std::string recordText(const JournalPatient& patient) {
    return "CODICE_CLIENTE " + patient.id + " (codice " + quoted(patient.original) +
           ", nuovo codice " + quoted(patient.newCode) + ")";
}

// What the operator can do next. Without the rights to write, pressing "Esegui"
// again cannot help; everything else (a held row, a lost server, a full disk) can
// pass.
std::string nextStep(const std::exception& error) {
    const auto* database = dynamic_cast<const db::DatabaseError*>(&error);
    if (database != nullptr && database->hasStatusCode(isc_no_priv)) {
        return "L'utente delle credenziali non ha il permesso di modificare questa tabella: "
               "chiedere all'amministratore del database di concederlo, poi premere di nuovo "
               "\"Esegui\" per completare la conversione.";
    }
    return kAgainHint;
}

}  // namespace

const db::DatabaseError* RunStopped::databaseError() const {
    if (!cause_) {
        return nullptr;
    }
    try {
        std::rethrow_exception(cause_);
    } catch (const db::DatabaseError& error) {
        // The exception object lives as long as cause_ holds it.
        return &error;
    } catch (...) {
        return nullptr;
    }
}

RenumberingRun::RenumberingRun(RunComponents components, RunInteraction& interaction)
    : components_(std::move(components)), interaction_(interaction) {}

RenumberingRun::~RenumberingRun() = default;

void RenumberingRun::execute() {
    db::DataSet& patients = components_.patients;
    const bool appointments = interaction_.updateAppointments();

    // Nothing is changed before the question: answering No leaves the databases
    // as they were.
    const std::optional<fs::path> journalFile = findRunJournal(components_);
    std::string question = kConfirmText;
    if (journalFile) {
        question += std::string("\n") + kResumeLine;
    }
    if (const std::string warning = otherAttachmentsLine(components_); !warning.empty()) {
        question += "\n" + warning;
    }
    if (!interaction_.confirm(question)) {
        return;
    }
    RunPlan plan = planRun(components_, appointments, journalFile);
    journalSeconds_ += plan.journalSeconds;
    plan.requireUsable();
    if (plan.nothingToDo) {
        interaction_.showEnd(kEndText);
        return;
    }
    if (!plan.resumed) {
        const Clock::time_point start = Clock::now();
        plan.journalFile = writeJournal(plan.journal, components_.journalFolder);
        journalSeconds_ += secondsSince(start);
    }

    // Patients before the last one that shows the interrupted run's work are complete,
    // appointments included: the run goes in order and stops at the first failure.
    std::size_t firstIncomplete = 0;
    if (plan.resumed) {
        for (std::size_t i = 0; i < plan.journal.patients.size(); ++i) {
            const JournalPatient& patient = plan.journal.patients[i];
            const auto found = plan.current.find(patient.id);
            const bool changed = patient.originalNull || patient.original != patient.newCode;
            if (found != plan.current.end() && changed &&
                holdsCode(found->second, false, patient.newCode)) {
                firstIncomplete = i;
            }
        }
    }

    patients.first();
    const std::vector<std::string>& tables = plan.journal.tableOrder;
    for (std::size_t i = 0; i < plan.journal.patients.size(); ++i) {
        const JournalPatient& patient = plan.journal.patients[i];
        const bool inRegister = !patients.eof() && patients.fieldAsText(kIdField) == patient.id;
        // Rows are handed out in run order, also for patients already done, so that
        // each row goes to the same patient as in the run that began.
        std::vector<std::string> keysPerTable;
        if (plan.journal.updateAppointments) {
            for (const std::string& table : tables) {
                keysPerTable.push_back(plan.ownership->claim(table, patient.original));
            }
        }
        bool done = false;
        if (plan.resumed) {
            const auto found = plan.current.find(patient.id);
            done = found == plan.current.end() || holdsCode(found->second, false, patient.newCode);
        }
        const bool carry = plan.journal.updateAppointments && (!done || i >= firstIncomplete);
        if (inRegister && !done) {
            writePatient(patient);
        }
        if (carry) {
            updateAppointments(plan, i, keysPerTable);
        }
        if (!done || carry) {
            interaction_.showProgress(kProgressPrefix + patient.newCode);
        }
        interaction_.showCount(i + 1, plan.journal.patients.size());
        if (interaction_.stopRequested()) {
            return;
        }
        if (inRegister) {
            patients.next();
        }
    }

    const Clock::time_point start = Clock::now();
    const std::vector<TableTally> tallies = tally(plan);
    reportPath_ = writeRunReport(plan.journal, tallies, components_.journalFolder);
    std::error_code ignored;
    fs::remove(*plan.journalFile, ignored);
    journalSeconds_ += secondsSince(start);
    interaction_.showEnd(kEndText);
}

void RenumberingRun::writePatient(const JournalPatient& patient) {
    db::DataSet& patients = components_.patients;
    try {
        // What is posted is the row as it is now, under a lock until the commit, so
        // that another workstation's committed change is never written back over.
        if (!patients.refreshCurrentRow(true)) {
            return;  // gone meanwhile: the number counts as used
        }
        patients.edit();
        patients.setFieldText(kBadgeField, patient.newCode);
        patients.post();
    } catch (const std::exception& error) {
        undoUncommitted();
        throw RunStopped(
            "La conversione si è fermata al paziente " + recordText(patient) +
                ": il suo codice non è stato cambiato. I pazienti precedenti hanno già il nuovo "
                "codice, con i loro appuntamenti. " +
                nextStep(error) + "\r\n" + error.what(),
            std::current_exception());
    }
}

void RenumberingRun::updateAppointments(const RunPlan& plan, std::size_t index,
                                        const std::vector<std::string>& keysPerTable) {
    if (!statements_) {
        statements_ = std::make_unique<AppointmentStatements>(components_.configConnection,
                                                              components_.configTransaction);
    }
    const JournalPatient& patient = plan.journal.patients[index];
    const std::vector<std::string>& tables = plan.journal.tableOrder;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const std::string& table = tables[t];
        try {
            statements_->update(table, plan.ownership->rows(table)->keyLength, keysPerTable[t],
                                patient.original, patient.newCode);
            components_.configTransaction.commitRetaining();
        } catch (const db::DatabaseError& error) {
            // A table dropped since the run began is passed over, as one that never was.
            if (error.hasStatusCode(isc_dsql_relation_err) ||
                error.hasStatusCode(isc_dsql_field_err)) {
                continue;
            }
            undoUncommitted();
            const std::vector<std::string> kept(tables.begin() + static_cast<std::ptrdiff_t>(t),
                                                tables.end());
            throw AppointmentUpdateError(
                "Aggiornamento degli appuntamenti non riuscito nella tabella " + table +
                    " (dal codice " + quoted(patient.original) + " al codice " +
                    quoted(patient.newCode) + ", paziente CODICE_CLIENTE " + patient.id +
                    "). La conversione si è fermata: il paziente ha già il nuovo codice, i suoi "
                    "appuntamenti delle tabelle " +
                    joined(kept, kept.size()) +
                    " hanno ancora quello vecchio. I pazienti precedenti hanno già il nuovo "
                    "codice, "
                    "con i loro appuntamenti. " +
                    nextStep(error) + "\r\n" + error.what(),
                std::current_exception());
        }
    }
}

std::vector<TableTally> RenumberingRun::tally(const RunPlan& plan) {
    std::vector<TableTally> tallies;
    if (!plan.journal.updateAppointments) {
        return tallies;
    }
    // Which patient each row of the snapshot went to; the rows are counted as they
    // stand now, so that rows moved before an interruption count too.
    db::SqlStatement select(components_.configConnection, components_.configTransaction);
    select.setNamedParameters(false);
    for (const std::string& table : plan.journal.tableOrder) {
        const AppointmentOwnership::TableRows& rows = plan.journal.snapshot.at(table);
        const std::unordered_map<std::string, std::size_t> ownerOfKey =
            rowOwners(rows, plan.journal.patients);
        // Each patient's new code as the table compares it, once, not once per row.
        std::vector<std::optional<std::string>> newCodeKeys;
        newCodeKeys.reserve(plan.journal.patients.size());
        for (const JournalPatient& patient : plan.journal.patients) {
            newCodeKeys.push_back(AppointmentOwnership::codeKey(rows, patient.newCode));
        }
        TableTally tally{table};
        try {
            select.setText("select RDB$DB_KEY, BADGE from " + table);
            select.execute();
            std::size_t carried = 0;
            while (select.fetch()) {
                const auto found = ownerOfKey.find(select.value(0).bytes);
                const db::SqlValue badge = select.value(1);
                if (found != ownerOfKey.end() && !badge.isNull &&
                    AppointmentOwnership::codeKey(rows, badge.asText()) ==
                        newCodeKeys[found->second]) {
                    ++carried;
                }
            }
            select.close();
            tally.carried = carried;
            tally.leftAlone = ownerOfKey.size() - std::min(carried, ownerOfKey.size());
        } catch (const db::DatabaseError&) {
            // A table gone since the run began has nothing left to count.
        }
        tallies.push_back(tally);
    }
    return tallies;
}

void RenumberingRun::undoUncommitted() noexcept {
    // Only the failing record's work is uncommitted; undoing it keeps a later full
    // commit (at disconnect or close) from making half of it permanent.
    for (db::Transaction* transaction :
         {&components_.patients.transaction(), &components_.configTransaction}) {
        if (transaction->active()) {
            try {
                transaction->rollbackRetaining();
            } catch (...) {
                // The connection may be gone; then so is the uncommitted work.
            }
        }
    }
}

}  // namespace renumbering
