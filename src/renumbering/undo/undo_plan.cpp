#include "renumbering/undo/undo_plan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/sql_names.h"
#include "renumbering/records/finished_runs.h"
#include "renumbering/records/run_row.h"
#include "renumbering/settings/appointment_tables.h"
#include "renumbering/undo/undo_rows.h"
#include "texts/operator_texts.h"
#include "texts/table_texts.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

template <typename Error>
void refuse(RunPlan& plan, const std::string& message) {
    plan.refusals.push_back(std::make_exception_ptr(Error(message)));
}

// The file must be the one the conversion wrote, as the digest each database kept of
// it says: a file changed since, its own checksum made to match, would give patients
// the codes or the appointments of others. Without a digest kept, it cannot be told.
bool refuseChangedFile(const RunComponents& components, const UndoData& data,
                       const std::vector<std::vector<FinishedRun>>& sides, RunPlan& plan) {
    bool recorded = false;
    for (std::size_t side = 0; side < sides.size(); ++side) {
        const auto done =
            std::find_if(sides[side].begin(), sides[side].end(),
                         [&](const FinishedRun& run) { return run.runId == data.journal.runId; });
        if (done == sides[side].end() || done->undoSha256.empty()) {
            continue;
        }
        recorded = true;
        if (done->undoSha256 != data.fileSha256) {
            db::Connection& connection =
                side == 0 ? components.patients.connection() : components.configConnection;
            refuse<RunRefused>(plan, texts::undoFileNotTheConversions(
                                         data.journal.runId, data.fileSha256,
                                         side == 0 ? texts::kPatientsRole : texts::kConfigRole,
                                         connection.databaseName(), done->undoSha256));
            return false;
        }
    }
    if (!recorded) {
        refuse<RunRefused>(plan, texts::undoFileDigestNotRecorded(
                                     data.journal.runId, kFinishedTable, kUndoDigestColumn));
    }
    return recorded;
}

// The conversion must be the last one standing on each database it changed: its
// undo over a later conversion's codes would give appointments to other patients.
bool refuseOtherPair(const RunComponents& components, const UndoData& data, RunPlan& plan) {
    const RunJournal& run = data.journal;
    std::vector<std::vector<FinishedRun>> sides = {
        readFinishedRuns(components.patients.connection())};
    if (run.updateAppointments) {
        sides.push_back(readFinishedRuns(components.configConnection));
    }
    for (const std::vector<FinishedRun>& finished : sides) {
        if (std::none_of(finished.begin(), finished.end(),
                         [&](const FinishedRun& done) { return done.runId == run.runId; })) {
            refuse<RunRefused>(plan, texts::undoNotOfThisPair(
                                         run.runId, components.patients.connection().databaseName(),
                                         components.configConnection.databaseName()));
            return false;
        }
    }
    if (!refuseChangedFile(components, data, sides, plan)) {
        return false;
    }
    for (const std::vector<FinishedRun>& finished : sides) {
        const std::vector<std::string> standing = standingConversions(finished);
        if (standing.empty() || standing.back() != run.runId) {
            refuse<RunRefused>(
                plan, std::find(standing.begin(), standing.end(), run.runId) == standing.end()
                          ? texts::undoAlreadyDone(run.runId)
                          : texts::undoAfterLaterConversion(run.runId));
            return false;
        }
    }
    return true;
}

// Each patient of the conversion goes from its new code back to its old one. False
// when a patient holds neither, or one added since holds a code of the conversion.
bool planPatients(const RunComponents& components, const RunJournal& run, RunPlan& plan) {
    plan.current = readCurrentCodes(components.patients);
    // Gone through in the conversion's order and the register's, each once: sets of
    // the patients and their codes would cost more than the rest of the plan.
    std::vector<bool> converted(plan.current.size());
    std::vector<std::string> changed;
    plan.journal.patients.reserve(run.patients.size());
    for (const JournalPatient& conversion : run.patients) {
        JournalPatient patient;
        patient.id = conversion.id;
        patient.original = conversion.newCode;
        patient.newNull = conversion.originalNull;
        patient.newCode = conversion.original;
        if (const std::optional<std::size_t> place = plan.current.placeOf(patient.id)) {
            converted[*place] = true;
            const CurrentCode code = plan.current.at(*place).second;
            if (!holdsOriginalCode(code, patient) && !holdsNewCode(code, patient)) {
                changed.push_back(texts::undoChangedPatient(
                    patient.id, code.isNull ? "NULL" : code.code,
                    conversion.originalNull ? "NULL" : conversion.original, conversion.newCode));
            }
        }
        plan.journal.patients.push_back(patient);
    }
    // Added since: each keeps its code, which must be none the undo hands out or
    // takes back, or two patients would share one.
    auto addedByCode = addedSince(plan, converted);
    std::vector<std::string> clashing;
    auto clashes = [&](const std::string& code) {
        const auto found = addedByCode.find(code);
        if (found != addedByCode.end()) {
            clashing.insert(clashing.end(), found->second.begin(), found->second.end());
            addedByCode.erase(found);
        }
    };
    for (std::size_t i = 0; i < run.patients.size() && !addedByCode.empty(); ++i) {
        const JournalPatient conversion = run.patients[i];
        clashes(conversion.newCode);
        if (!conversion.originalNull) {
            clashes(db::withoutTrailingBlanks(conversion.original));
        }
    }
    std::sort(plan.added.begin(), plan.added.end());
    std::sort(changed.begin(), changed.end());
    std::sort(clashing.begin(), clashing.end());
    if (!changed.empty()) {
        refuse<RunRefused>(plan, texts::undoCodesChanged(texts::joined(changed)));
    }
    if (!clashing.empty()) {
        refuse<RunRefused>(plan, texts::undoAddedWithConversionCodes(texts::joined(clashing)));
    }
    return changed.empty() && clashing.empty();
}

bool listed(const AgendaTables& tables, const std::string& table) {
    return std::any_of(tables.names().begin(), tables.names().end(),
                       [&](const std::string& name) { return db::sameSqlName(name, table); });
}

// The rows each patient's conversion code has now, but for those that held it before
// the conversion. The table's rows as they are now are held until its kept ones are
// laid out, a few bytes a row, one table at a time.
AppointmentOwnership::TableRows undoRows(const RunComponents& components, const UndoData& data,
                                         const UndoTable& table,
                                         const AppointmentOwnership::TableRows& rows) {
    AppointmentOwnership::TableRows kept{rows.keyLength, rows.numeric, {}};
    const bool keysHold =
        components.configConnection.creationStamp() == data.journal.configDatabase.created;
    const std::unordered_set<std::string> before =
        currentKeys(components, table, table.kept, keysHold);
    // The codes that some patient got from the conversion, each once, gone through in
    // code order: the kept keys are laid out as they come.
    std::vector<bool> converted(rows.keysByCode.size());
    for (const JournalPatient& patient : data.journal.patients) {
        const auto code = AppointmentOwnership::codeKey(rows, patient.newCode);
        if (const std::size_t found = code ? rows.keysByCode.find(*code) : rows.keysByCode.size();
            found < rows.keysByCode.size()) {
            converted[found] = true;
        }
    }
    CodeKeys::OrderedBuilder keptKeys(rows.keyLength);
    std::string keys;
    for (std::size_t code = 0; code < converted.size(); ++code) {
        if (!converted[code]) {
            continue;
        }
        const std::string_view held = rows.keysByCode.keys(code);
        keys.clear();
        for (std::size_t at = 0; at + rows.keyLength <= held.size(); at += rows.keyLength) {
            const std::string key(held.substr(at, rows.keyLength));
            if (before.count(key) == 0) {
                keys += key;
            }
        }
        if (!keys.empty()) {
            keptKeys.add(rows.keysByCode.code(code), keys);
        }
    }
    kept.keysByCode = keptKeys.finish();
    return kept;
}

void planTables(const RunComponents& components, const UndoData& data, RunPlan& plan,
                const Preparation& prepare) {
    const std::vector<std::string>& tables = data.journal.tableOrder;
    for (const std::string& table : tables) {
        if (!listed(components.tables, table)) {
            refuse<RunRefused>(plan, texts::undoTableNotListed(table));
        }
    }
    if (!plan.refusals.empty()) {
        return;
    }
    AppointmentOwnership now = AppointmentOwnership::take(
        components.configConnection, components.configTransaction, tables,
        [&prepare](const std::string& table, std::size_t rows, bool done) {
            if (prepare) {
                prepare(texts::readingTable(table, rows, done));
            }
        });
    AppointmentOwnership::Tables snapshot;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (!now.hasTable(tables[t])) {
            refuse<RunRefused>(plan, texts::undoTableNotListed(tables[t]));
            continue;
        }
        snapshot.emplace(tables[t],
                         undoRows(components, data, data.tables[t], now.takeRows(tables[t])));
    }
    plan.journal.tableOrder = tables;
    plan.ownership = std::make_unique<AppointmentOwnership>(
        AppointmentOwnership::fromTables(std::move(snapshot)));
}

}  // namespace

RunPlan planUndo(const RunComponents& components, const UndoData& data, RunState& state,
                 const Preparation& prepare) {
    const RunJournal& run = data.journal;
    if (state.refusals.empty() && state.journal) {
        // An undo of this conversion cut short is completed as any run is.
        if (state.journal->undoes == run.runId) {
            return planRun(components, run.updateAppointments, state, prepare);
        }
        RunPlan plan;
        refuse<RunRefused>(plan,
                           texts::undoWhileRunInterrupted(whereAndWhen(*state.patientsRecord)));
        return plan;
    }
    RunPlan plan;
    plan.refusals = state.refusals;
    if (!plan.refusals.empty()) {
        return plan;
    }
    components.patients.first();
    if (run.updateAppointments && !components.tables.belongsTo(components.configConnection)) {
        refuse<AppointmentUpdateError>(plan, texts::kTablesNotFromOpenDatabase);
        return plan;
    }
    if (!refuseOtherPair(components, data, plan)) {
        return plan;
    }
    plan.journal = newJournal(components, run.updateAppointments);
    plan.journal.undoes = run.runId;
    if (!planPatients(components, run, plan)) {
        return plan;
    }
    if (run.updateAppointments) {
        planTables(components, data, plan, prepare);
        if (!plan.refusals.empty()) {
            return plan;
        }
    }
    checkDatabases(components, plan);
    plan.steps = planSteps(plan);
    return plan;
}

void refuseUndoOfThePair(const RunComponents& components, const UndoData& data) {
    RunPlan plan;
    if (!refuseOtherPair(components, data, plan)) {
        std::rethrow_exception(plan.refusals.front());
    }
}

std::string undoQuestion(const UndoData& data) {
    return std::string(texts::kUndoConfirmText) + "\n" +
           texts::undoQuestionLine(data.journal.runId,
                                   texts::whereAndWhen(data.journal.startedAt,
                                                       data.journal.hostName, data.journal.osUser));
}

}  // namespace renumbering
