/*
 * Works out what a conversion would do to the open databases and puts it into words for the
 * operator. checkRun reads the run state, has a plan made from it, then takes its figures from
 * that plan: first from the patients, then from one pass over each appointment table. The plan has
 * to come first, because the counts compare rows with the patients, owners and current codes it
 * holds. checkReportText works from the finished RunCheck and takes no connection.
 */
#include "renumbering/run_check.h"

#include <map>
#include <unordered_set>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "renumbering/message_text.h"
#include "renumbering/run_state.h"

namespace renumbering {

namespace {

// Enough to act on; the rest is counted.
constexpr std::size_t kListed = 20;

// In a fresh run nobody is done, even a patient whose old and new codes are equal. In a resumed
// run a patient is done when it holds its new code, and also when plan.current no longer has it,
// so the report's number of converted patients includes those that are gone.
bool isDone(const RunPlan& plan, const JournalPatient& patient) {
    if (!plan.resumed) {
        return false;
    }
    const auto found = plan.current.find(patient.id);
    return found == plan.current.end() || holdsCode(found->second, false, patient.newCode);
}

void countPatients(RunCheck& check) {
    const RunPlan& plan = check.plan;
    std::map<std::string, std::size_t> groupOfCode;
    for (const JournalPatient& patient : plan.journal.patients) {
        if (!isDone(plan, patient)) {
            ++check.toRenumber;
            // An empty firstCode means that no pending patient has been met yet. Both ends follow
            // the journal's order: in a resumed run with new codes 1, 2, 3 and the first already
            // done, toRenumber ends at 2 and the codes run from 2 to 3.
            if (check.firstCode.empty()) {
                check.firstCode = patient.newCode;
            }
            check.lastCode = patient.newCode;
        }
        // Old codes are sorted for finished patients too. NULL and empty ones stay out of the
        // shared groups and get lists of their own.
        if (patient.originalNull) {
            check.nullCodes.push_back(patient.id);
        } else if (patient.original.empty()) {
            check.emptyCodes.push_back(patient.id);
        } else {
            // The map gives each old code its index in sharedCodes. For the old codes A, B, A the
            // first two open groups 0 and 1, and the third finds A at 0 and adds its patient
            // there.
            const auto [group, added] =
                groupOfCode.emplace(patient.original, check.sharedCodes.size());
            if (added) {
                check.sharedCodes.push_back({patient.original, {}});
            }
            check.sharedCodes[group->second].ids.push_back(patient.id);
        }
    }
    // Groups of one can be dropped only now: doing it inside the loop would shift the indexes that
    // groupOfCode holds.
    std::erase_if(check.sharedCodes,
                  [](const SharedCode& shared) { return shared.ids.size() < 2; });
}

// Each row is held against the codes patients have now, for orphaned, and against the owner the
// plan gives it, for moving. One row can count in both: in a resumed run the patient may already
// have its new code while the row still has the old one.
TableCount countTable(const RunComponents& components, const RunPlan& plan,
                      const std::string& table) {
    TableCount count;
    count.table = table;
    const AppointmentOwnership::TableRows* rows = plan.ownership->rows(table);
    if (rows == nullptr) {
        return count;
    }
    const auto owners = rowOwners(*rows, plan.journal.patients);
    // A NULL code matches as the empty text, as the run matches it.
    std::unordered_set<std::string> codesNow;
    for (const auto& [id, code] : plan.current) {
        if (const auto key = AppointmentOwnership::codeKey(*rows, code.code)) {
            codesNow.insert(*key);
        }
    }
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    try {
        // An SQL parameter can stand for a value but not for a table name, so the name goes into
        // the text itself. RDB$DB_KEY identifies the row, and its bytes are the key for looking up
        // the owner.
        select.setText("select RDB$DB_KEY, BADGE from " + table);
        select.execute();
    } catch (const db::DatabaseError& error) {
        // A table dropped since an interrupted run began: the run passes it over.
        if (error.hasStatusCode(isc_dsql_relation_err) || error.hasStatusCode(isc_dsql_field_err)) {
            return count;
        }
        throw;
    }
    while (select.fetch()) {
        ++count.rows;
        const db::SqlValue badge = select.value(1);
        // A row with a NULL BADGE adds to rows alone; it is neither orphaned nor moving.
        if (badge.isNull) {
            continue;
        }
        const auto code = AppointmentOwnership::codeKey(*rows, badge.asText());
        if (!code || codesNow.count(*code) == 0) {
            ++count.orphaned;
        }
        const auto owner = owners.find(select.value(0).bytes);
        if (owner == owners.end()) {
            continue;
        }
        const JournalPatient& patient = plan.journal.patients[owner->second];
        const auto oldKey = AppointmentOwnership::codeKey(*rows, patient.original);
        // A row moves only while it still holds its owner's old code and the new code has a
        // different key. With old 5 and new 12, a row holding 5 counts and one since changed to 7
        // does not; with old and new both 5, neither does.
        if (code == oldKey && oldKey != AppointmentOwnership::codeKey(*rows, patient.newCode)) {
            ++count.moving;
        }
    }
    select.close();
    return count;
}

std::string listed(const std::vector<std::string>& ids) {
    return joined(ids, kListed);
}

std::string badgeLine(const BadgeColumn& column) {
    std::string line = "  " + column.table + ": ";
    line += column.capacity.empty() ? "nessun limite per questi codici" : column.capacity;
    if (!column.longestCode.empty()) {
        line += "; codice più lungo " + quoted(column.longestCode) + " (" +
                std::to_string(column.longestCode.size()) + " cifre)";
    }
    line += column.problem.empty() ? ": ci sta" : ": NON ci sta";
    return line + "\n";
}

// The run's messages use CR LF between lines; a terminal wants LF.
std::string plainLines(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        out += text[i];
    }
    return out;
}

// Makes one list item: a refusal of two lines, a and b, gets a dash before a and four spaces
// before b, so that b sits under a.
std::string indented(const std::string& text) {
    std::string out = "  - ";
    for (const char c : plainLines(text)) {
        out += c;
        if (c == '\n') {
            out += "    ";
        }
    }
    return out + "\n";
}

}  // namespace

RunCheck checkRun(const RunComponents& components, bool updateAppointments) {
    RunCheck check;
    check.updateAppointments = updateAppointments;
    check.patientsDatabase = components.patients.connection().databaseName();
    check.configDatabase = components.configConnection.databaseName();
    check.otherAttachments = otherAttachmentsLine(components);
    const RunState state = readRunState(components, updateAppointments, false);
    check.strayJournals = state.strayJournals;
    check.plan = planRun(components, updateAppointments, state);
    const RunPlan& plan = check.plan;
    countPatients(check);
    // The plan's journal decides here, not the argument. Without ownership there is nothing to
    // count rows against, and the list of tables stays empty.
    if (plan.journal.updateAppointments && plan.ownership) {
        for (const std::string& table : plan.journal.tableOrder) {
            check.tables.push_back(countTable(components, plan, table));
        }
    }
    return check;
}

std::string checkReportText(const RunCheck& check) {
    const RunPlan& plan = check.plan;
    std::string text = "Verifica prima della conversione: nessun dato è stato cambiato.\n";
    text += "Database dei pazienti: " + check.patientsDatabase + "\n";
    text += "Database di configurazione: " + check.configDatabase + "\n";
    text +=
        std::string("Aggiorna Appuntamenti: ") + (check.updateAppointments ? "sì" : "no") + "\n";
    if (plan.resumed) {
        text += std::string("Conversione interrotta, registrata nei database") +
                (plan.refusals.empty() ? ": verrebbe completata" : "") + "\n";
        text += "  iniziata il " + plan.journal.startedAt + " sulla postazione " +
                plan.journal.hostName + " (utente " + plan.journal.osUser + ")\n";
    }
    for (const std::filesystem::path& file : check.strayJournals) {
        text += "Registro non usato (questi database non registrano la sua conversione; si può "
                "cancellare): " +
                file.string() + "\n";
    }
    if (plan.nothingToDo) {
        text += "Nessun paziente nell'anagrafica: la conversione non ha nulla da fare.\n";
    }
    if (!plan.journal.patients.empty()) {
        text += "Pazienti da convertire: " + std::to_string(check.toRenumber);
        if (check.toRenumber > 0) {
            text += " (nuovi codici da " + check.firstCode + " a " + check.lastCode + ")";
        }
        // Finished patients are the rest of the journal: of 10 patients with 4 pending, the line
        // gives 4 to convert and 6 converted.
        if (plan.resumed) {
            text += ", già convertiti: " +
                    std::to_string(plan.journal.patients.size() - check.toRenumber);
        }
        text += "\n";
    }
    if (!check.sharedCodes.empty()) {
        text +=
            "Pazienti con lo stesso vecchio codice: i loro appuntamenti non si distinguono "
            "e andranno tutti al primo di ciascun gruppo (" +
            std::to_string(check.sharedCodes.size()) + " codici):\n";
        // The cap holds twice, for the groups here and for the patients of each through listed.
        // With 25 shared codes, 20 lines are printed and then the other 5 as a number.
        for (std::size_t i = 0; i < check.sharedCodes.size() && i < kListed; ++i) {
            const SharedCode& shared = check.sharedCodes[i];
            text +=
                "  codice " + quoted(shared.code) + ": CODICE_CLIENTE " + listed(shared.ids) + "\n";
        }
        if (check.sharedCodes.size() > kListed) {
            text += "  e altri " + std::to_string(check.sharedCodes.size() - kListed) + " codici\n";
        }
    }
    if (!check.nullCodes.empty() || !check.emptyCodes.empty()) {
        text +=
            "Pazienti senza vecchio codice (gli appuntamenti con BADGE vuoto andranno al "
            "primo di loro):\n";
        if (!check.nullCodes.empty()) {
            text += "  NULL (" + std::to_string(check.nullCodes.size()) + "): CODICE_CLIENTE " +
                    listed(check.nullCodes) + "\n";
        }
        if (!check.emptyCodes.empty()) {
            text += "  vuoto (" + std::to_string(check.emptyCodes.size()) + "): CODICE_CLIENTE " +
                    listed(check.emptyCodes) + "\n";
        }
    }
    if (plan.journal.updateAppointments && plan.ownership) {
        text += "Tabelle degli appuntamenti (sezione [Agenda]):\n";
        for (const TableCount& table : check.tables) {
            text += "  " + table.table + ": verrà aggiornata; righe " + std::to_string(table.rows) +
                    ", da spostare " + std::to_string(table.moving) +
                    ", con un codice che nessun paziente ha " + std::to_string(table.orphaned) +
                    "\n";
        }
        for (const PassedOverTable& passed : plan.journal.passedOver) {
            text += "  " + quoted(passed.entry) + ": saltata (" + passed.reason + ")\n";
        }
    } else if (!check.updateAppointments) {
        text += "Tabelle degli appuntamenti: non aggiornate (--no-appointments)\n";
    }
    if (!plan.badgeColumns.empty()) {
        text += "Colonna BADGE:\n";
        for (const BadgeColumn& column : plan.badgeColumns) {
            text += badgeLine(column);
        }
    }
    if (!check.otherAttachments.empty()) {
        text += check.otherAttachments + "\n";
    }
    // The outcome rests on the plan's refusals alone; the figures printed above do not enter into
    // it here.
    const std::vector<std::string> refusals = plan.refusalMessages();
    if (refusals.empty()) {
        text += "Esito: la conversione si può avviare.\n";
    } else {
        text += "Esito: la conversione verrebbe rifiutata:\n";
        for (const std::string& refusal : refusals) {
            text += indented(refusal);
        }
    }
    return text;
}

}  // namespace renumbering
