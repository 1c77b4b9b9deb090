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
#include "renumbering/badge_capacity.h"
#include "renumbering/other_attachments.h"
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
constexpr const char* kCurrentCodesSql =
    "select CODICE_CLIENTE, BADGE from ANAGRAFICA where CLI_FOR = 0";
constexpr const char* kAgainHint =
    "Premere di nuovo \"Esegui\" (dopo \"Apri Database\", se la connessione è caduta) per "
    "completare la conversione: i pazienti e gli appuntamenti rimasti seguiranno i codici "
    "giusti.";

// SQL compares texts as if the shorter were padded with blanks.
std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

struct CurrentCode {
    bool isNull = false;
    std::string code;
};
// What the database holds now, by CODICE_CLIENTE: read afresh, not from the
// register's copy, which may be older than another workstation's last commit.
using CurrentCodes = std::unordered_map<std::string, CurrentCode>;

CurrentCodes readCurrentCodes(db::DataSet& patients) {
    db::SqlStatement select(patients.connection(), patients.transaction());
    select.setNamedParameters(false);
    select.setText(kCurrentCodesSql);
    select.execute();
    CurrentCodes codes;
    while (select.fetch()) {
        const db::SqlValue badge = select.value(1);
        codes[select.value(0).asText()] = {badge.isNull, withoutTrailingBlanks(badge.asText())};
    }
    select.close();
    return codes;
}

bool holds(const CurrentCode& current, bool isNull, const std::string& code) {
    return current.isNull == isNull && (isNull || current.code == withoutTrailingBlanks(code));
}

DatabaseIdentity identityOf(db::Connection& connection) {
    return {connection.databaseName(), connection.creationStamp()};
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string joined(const std::vector<std::string>& items, std::size_t shown = 5) {
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < shown; ++i) {
        text += (i == 0 ? "" : ", ") + items[i];
    }
    if (items.size() > shown) {
        text += " e altri " + std::to_string(items.size() - shown);
    }
    return text;
}

JournalError unfitJournal(const fs::path& file, const std::string& why) {
    return JournalError(
        "Il registro della conversione interrotta " + file.string() +
        " non corrisponde più ai database aperti: " + why +
        ". La conversione non è stata avviata e nessun codice è stato cambiato. Non cancellare "
        "il registro: senza di esso gli appuntamenti dei pazienti non ancora convertiti non "
        "si possono più attribuire con certezza.");
}

std::string recordText(const JournalPatient& patient) {
    return "CODICE_CLIENTE " + patient.id + " (codice " + quoted(patient.original) +
           ", nuovo codice " + quoted(patient.newCode) + ")";
}

// Why a list entry cannot be updated, or "" when it can be looked for.
std::string entryProblem(const std::string& entry, const std::vector<std::string>& seen) {
    if (!isPlainIdentifier(entry)) {
        return "non è un nome di tabella semplice";
    }
    if (std::find(seen.begin(), seen.end(), db::upperSqlName(entry)) != seen.end()) {
        return "ripetuta nell'elenco";
    }
    return {};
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

struct RenumberingRun::Plan {
    RunJournal journal;
    std::optional<fs::path> journalFile;
    bool resumed = false;
    CurrentCodes current;
    std::unique_ptr<AppointmentOwnership> ownership;
};

RenumberingRun::RenumberingRun(RunComponents components, RunInteraction& interaction)
    : components_(std::move(components)), interaction_(interaction) {}

RenumberingRun::~RenumberingRun() = default;

void RenumberingRun::execute() {
    db::DataSet& patients = components_.patients;
    const bool appointments = interaction_.updateAppointments();

    // Nothing is changed before the question: answering No leaves the databases
    // as they were.
    std::optional<fs::path> journalFile;
    if (patients.connection().connected()) {
        journalFile = findJournal(components_.journalFolder, identityOf(patients.connection()));
    }
    std::string question = kConfirmText;
    if (journalFile) {
        question += std::string("\n") + kResumeLine;
    }
    if (const std::string warning = otherAttachmentsLine(); !warning.empty()) {
        question += "\n" + warning;
    }
    if (!interaction_.confirm(question)) {
        return;
    }
    patients.first();
    // A list read from another database, or read only in part, would carry codes
    // into the wrong tables: refuse before anything changes.
    if (appointments && !components_.tables.belongsTo(components_.configConnection)) {
        throw AppointmentUpdateError(
            "L'elenco delle tabelle degli appuntamenti non è stato letto dal database di "
            "configurazione aperto. Premere \"Apri Database\" e attendere che entrambi i "
            "database siano aperti, poi eseguire di nuovo la conversione.");
    }
    if (!journalFile && patients.eof()) {
        interaction_.showEnd(kEndText);
        return;
    }
    Plan plan = journalFile ? resumedPlan(*journalFile, appointments) : freshPlan(appointments);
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
                holds(found->second, false, patient.newCode)) {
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
            done = found == plan.current.end() || holds(found->second, false, patient.newCode);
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

std::string RenumberingRun::otherAttachmentsLine() {
    // Bookings made on other workstations during the run are not in the snapshot;
    // the operator is told who is attached and decides.
    auto attached = [](db::Connection& connection) {
        std::vector<OtherAttachment> found;
        if (connection.connected()) {
            try {
                found = otherAttachments(connection);
            } catch (const db::DatabaseError&) {
                // A server without monitoring tables: nothing to name.
            }
        }
        return found;
    };
    return otherAttachmentsWarning(attached(components_.patients.connection()),
                                   attached(components_.configConnection));
}

RenumberingRun::Plan RenumberingRun::freshPlan(bool updateAppointments) {
    db::DataSet& patients = components_.patients;
    Plan plan;
    RunJournal& journal = plan.journal;
    journal.startedAt = localTimeText();
    journal.patientsDatabase = identityOf(patients.connection());
    if (components_.configConnection.connected()) {
        journal.configDatabase = identityOf(components_.configConnection);
    }
    journal.updateAppointments = updateAppointments;

    // The codes as the database holds them now; the register's copy for a row that
    // has gone since it was read.
    const CurrentCodes current = readCurrentCodes(patients);
    std::int32_t counter = 0;
    for (patients.first(); !patients.eof(); patients.next()) {
        ++counter;
        JournalPatient patient;
        patient.id = patients.fieldAsText(kIdField);
        patient.newCode = std::to_string(counter);
        if (const auto found = current.find(patient.id); found != current.end()) {
            patient.originalNull = found->second.isNull;
            patient.original = found->second.code;
        } else {
            const db::SqlValue& badge = patients.fieldValue(kBadgeField);
            patient.originalNull = badge.isNull;
            patient.original = withoutTrailingBlanks(badge.asText());
        }
        journal.patients.push_back(std::move(patient));
    }

    if (updateAppointments) {
        const std::vector<std::string>& entries = components_.tables.names();
        try {
            plan.ownership = std::make_unique<AppointmentOwnership>(AppointmentOwnership::take(
                components_.configConnection, components_.configTransaction, entries));
        } catch (const std::exception& error) {
            throw AppointmentUpdateError(
                std::string("Lettura delle tabelle degli appuntamenti non riuscita; nessun "
                            "codice è stato cambiato.\r\n") +
                error.what());
        }
        for (const std::string& entry : entries) {
            std::string problem = entryProblem(entry, journal.tableOrder);
            if (problem.empty() && !plan.ownership->hasTable(entry)) {
                problem = plan.ownership->problem(entry);
                if (problem.empty()) {
                    problem = "tabella non trovata";
                }
            }
            if (problem.empty()) {
                journal.tableOrder.push_back(db::upperSqlName(entry));
            } else {
                journal.passedOver.push_back({entry, problem});
            }
        }
        if (journal.tableOrder.empty()) {
            std::string text =
                "Con \"Aggiorna Appuntamenti\" spuntato la conversione non potrebbe aggiornare "
                "nessuna tabella degli appuntamenti, e ogni appuntamento finirebbe al paziente "
                "che riceve il suo vecchio codice. La conversione non è stata avviata e nessun "
                "codice è stato cambiato.\r\n";
            if (entries.empty()) {
                text += "La sezione [Agenda] delle impostazioni non elenca nessuna tabella.";
            } else {
                text += "Voci lette dalla sezione [Agenda]:";
                for (const PassedOverTable& passed : journal.passedOver) {
                    text += "\r\n" + quoted(passed.entry) + ": " + passed.reason;
                }
            }
            throw RunRefused(text);
        }
        journal.snapshot = plan.ownership->tables();
    }
    requireUsableDatabases(plan);
    return plan;
}

RenumberingRun::Plan RenumberingRun::resumedPlan(const fs::path& file, bool updateAppointments) {
    db::DataSet& patients = components_.patients;
    Plan plan;
    plan.resumed = true;
    plan.journalFile = file;
    const Clock::time_point start = Clock::now();
    plan.journal = readJournal(file);
    journalSeconds_ += secondsSince(start);
    RunJournal& journal = plan.journal;

    if (!(journal.patientsDatabase.created == patients.connection().creationStamp())) {
        throw JournalError(
            "Il registro della conversione interrotta " + file.string() +
            " non corrisponde più ai database aperti: il database dei pazienti non è quello su "
            "cui la conversione era cominciata (è stato sostituito o ripristinato da una copia). "
            "La conversione non è stata avviata e nessun codice è stato cambiato. Se la copia "
            "ripristinata è di prima della conversione, spostare altrove il registro e avviare "
            "di nuovo la conversione dall'inizio; altrimenti riaprire il database su cui la "
            "conversione era cominciata.");
    }
    if (journal.updateAppointments != updateAppointments) {
        throw JournalError(
            std::string("La conversione interrotta (registro ") + file.string() + ") era stata " +
            (journal.updateAppointments ? "avviata con" : "avviata senza") +
            " \"Aggiorna Appuntamenti\". Per completarla " +
            (journal.updateAppointments ? "spuntare" : "togliere la spunta a") +
            " \"Aggiorna Appuntamenti\" e premere di nuovo \"Esegui\". Nessun codice è stato "
            "cambiato.");
    }
    if (journal.updateAppointments &&
        !(components_.configConnection.connected() &&
          journal.configDatabase.created == components_.configConnection.creationStamp())) {
        throw unfitJournal(file,
                           "il database di configurazione non è quello su cui la "
                           "conversione era cominciata");
    }

    plan.current = readCurrentCodes(patients);
    std::unordered_map<std::string, const JournalPatient*> byId;
    for (const JournalPatient& patient : journal.patients) {
        byId.emplace(patient.id, &patient);
    }
    std::vector<std::string> added;
    std::vector<std::string> changed;
    for (const auto& [id, code] : plan.current) {
        const auto found = byId.find(id);
        if (found == byId.end()) {
            added.push_back(id);
            continue;
        }
        const JournalPatient& patient = *found->second;
        if (!holds(code, patient.originalNull, patient.original) &&
            !holds(code, false, patient.newCode)) {
            changed.push_back(id + " (ora " + quoted(code.code) + ", era " +
                              quoted(patient.original) + ", doveva diventare " +
                              quoted(patient.newCode) + ")");
        }
    }
    std::sort(added.begin(), added.end());
    std::sort(changed.begin(), changed.end());
    if (!changed.empty()) {
        throw unfitJournal(file,
                           "il codice di questi pazienti non è né quello vecchio né quello "
                           "nuovo: CODICE_CLIENTE " +
                               joined(changed));
    }
    if (!added.empty()) {
        throw unfitJournal(file,
                           "questi pazienti sono stati aggiunti dopo l'inizio della "
                           "conversione: CODICE_CLIENTE " +
                               joined(added));
    }
    plan.ownership =
        std::make_unique<AppointmentOwnership>(AppointmentOwnership::fromTables(journal.snapshot));
    requireUsableDatabases(plan);
    return plan;
}

void RenumberingRun::requireUsableDatabases(const Plan& plan) {
    if (components_.patients.connection().readOnly()) {
        throw RunRefused(
            "Il database dei pazienti è di sola lettura: la conversione non è stata avviata e "
            "nessun codice è stato cambiato.");
    }
    if (plan.journal.updateAppointments && components_.configConnection.readOnly()) {
        throw RunRefused(
            "Il database di configurazione è di sola lettura, e con \"Aggiorna Appuntamenti\" "
            "spuntato gli appuntamenti non potrebbero seguire i pazienti: la conversione non è "
            "stata avviata e nessun codice è stato cambiato.");
    }
    // A code too wide for its column would stop the run half-way; the server's own
    // error stays as the last guard.
    const std::size_t lastCode = plan.journal.patients.size();
    std::string problem =
        badgeCapacityProblem(components_.patients.connection(), components_.patients.transaction(),
                             "ANAGRAFICA", lastCode);
    for (std::size_t t = 0;
         problem.empty() && plan.journal.updateAppointments && t < plan.journal.tableOrder.size();
         ++t) {
        problem = badgeCapacityProblem(components_.configConnection, components_.configTransaction,
                                       plan.journal.tableOrder[t], lastCode);
    }
    if (!problem.empty()) {
        throw RunRefused(problem);
    }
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
                kAgainHint + "\r\n" + error.what(),
            std::current_exception());
    }
}

void RenumberingRun::updateAppointments(const Plan& plan, std::size_t index,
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
                    kAgainHint + "\r\n" + error.what(),
                std::current_exception());
        }
    }
}

std::vector<TableTally> RenumberingRun::tally(const Plan& plan) {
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
        // The first patient of each code owns its rows.
        std::unordered_map<std::string, std::size_t> patientOfCode;
        for (std::size_t i = plan.journal.patients.size(); i-- > 0;) {
            if (const auto key =
                    AppointmentOwnership::codeKey(rows, plan.journal.patients[i].original)) {
                patientOfCode[*key] = i;
            }
        }
        std::unordered_map<std::string, std::size_t> ownerOfKey;
        for (const auto& [code, keys] : rows.keysByCode) {
            const auto owner = patientOfCode.find(code);
            if (owner == patientOfCode.end()) {
                continue;
            }
            for (std::size_t at = 0; at + rows.keyLength <= keys.size(); at += rows.keyLength) {
                ownerOfKey.emplace(keys.substr(at, rows.keyLength), owner->second);
            }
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
                        AppointmentOwnership::codeKey(
                            rows, plan.journal.patients[found->second].newCode)) {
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
