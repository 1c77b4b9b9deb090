#include "renumbering/run/run_check.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "database/connection.h"
#include "database/data_set.h"
#include "database/database_error.h"
#include "database/sql_statement.h"
#include "renumbering/records/run_state.h"
#include "renumbering/undo/undo_plan.h"
#include "renumbering/vocabulary/packed_texts.h"
#include "texts/operator_texts.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

// Enough to act on; the rest is counted.
constexpr std::size_t kListed = 20;

// The codes that two patients or more hold, each with its patients in run order, in
// the order of their first patient: found by sorting the patients' places by code, a
// few bytes a patient, where a map of every code would cost more than the plan.
std::vector<SharedCode> sharedCodes(const JournalPatients& patients) {
    PackedTexts codes;
    std::vector<std::uint32_t> places;
    for (std::size_t i = 0; i < patients.size(); ++i) {
        const JournalPatient patient = patients[i];
        codes.push_back(patient.original);
        if (!patient.originalNull && !patient.original.empty()) {
            places.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::stable_sort(places.begin(), places.end(), [&codes](std::uint32_t a, std::uint32_t b) {
        return codes.view(a) < codes.view(b);
    });
    std::vector<std::pair<std::uint32_t, SharedCode>> groups;
    for (std::size_t at = 0; at < places.size();) {
        std::size_t end = at + 1;
        while (end < places.size() && codes.view(places[end]) == codes.view(places[at])) {
            ++end;
        }
        if (end - at >= 2) {
            SharedCode shared{std::string(codes.view(places[at])), {}};
            for (std::size_t i = at; i < end; ++i) {
                shared.ids.push_back(patients.id(places[i]));
            }
            groups.emplace_back(places[at], std::move(shared));
        }
        at = end;
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SharedCode> shared;
    shared.reserve(groups.size());
    for (auto& group : groups) {
        shared.push_back(std::move(group.second));
    }
    return shared;
}

void countPatients(RunCheck& check) {
    const RunPlan& plan = check.plan;
    for (const RunStep& step : plan.steps) {
        const JournalPatient& patient = *step.patient;
        if (step.writePatient) {
            ++check.toRenumber;
            if (check.firstCode.empty()) {
                check.firstCode = patient.newCode;
            }
            check.lastCode = patient.newCode;
            if (patient.originalNull != patient.newNull || patient.original != patient.newCode) {
                ++check.codesChanging;
            }
        }
        if (patient.originalNull) {
            check.nullCodes.push_back(patient.id);
        } else if (patient.original.empty()) {
            check.emptyCodes.push_back(patient.id);
        }
    }
    check.sharedCodes = sharedCodes(plan.journal.patients);
}

// The codes of the register now, as a table of that kind compares them, sorted: one
// list for the text tables and one for the numeric ones, however many tables there
// are. A NULL code matches as the empty text, as the run matches it.
class RegisteredCodes {
public:
    explicit RegisteredCodes(const CurrentCodes& current) : current_(current) {}

    bool has(const AppointmentOwnership::TableRows& rows, const std::string& code) {
        const std::vector<std::string>& codes = of(rows);
        return std::binary_search(codes.begin(), codes.end(), code);
    }
    const std::vector<std::string>& of(const AppointmentOwnership::TableRows& rows) {
        std::optional<std::vector<std::string>>& codes = byKind_[rows.numeric ? 1 : 0];
        if (!codes) {
            codes.emplace();
            codes->reserve(current_.size());
            for (const auto& [id, code] : current_) {
                if (auto key = AppointmentOwnership::codeKey(rows, code.code)) {
                    codes->push_back(std::move(*key));
                }
            }
            std::sort(codes->begin(), codes->end());
        }
        return *codes;
    }

private:
    const CurrentCodes& current_;
    std::optional<std::vector<std::string>> byKind_[2];
};

// Each step's old code as the table compares it, when its rows get a new code there
// (the table tells the new code from the old one, and the step carries them).
std::vector<std::optional<std::string>> movingOldCodes(
    const RunPlan& plan, const AppointmentOwnership::TableRows& rows) {
    std::vector<std::optional<std::string>> codes;
    codes.reserve(plan.steps.size());
    for (const RunStep& step : plan.steps) {
        auto oldCode = AppointmentOwnership::codeKey(rows, step.patient->original);
        if (!step.carryAppointments ||
            AppointmentOwnership::codeKey(rows, step.patient->newCode) == oldCode) {
            oldCode.reset();
        }
        codes.push_back(std::move(oldCode));
    }
    return codes;
}

using RowsByCode = std::unordered_map<std::string, std::size_t>;

// A fresh run's snapshot was counted moments ago in the same transaction, by code
// (an undo's holds the keys of the rows it would carry): the figures come from it,
// without reading the rows again. A code's rows move with the step that claims them,
// as in the run, when that step carries them to another code.
void countSnapshot(const RunComponents& components, const RunPlan& plan, std::size_t t,
                   const AppointmentOwnership::TableRows& rows, RegisteredCodes& registered,
                   TableCount& count, RowsByCode& orphans) {
    // Both in code order: one pass through the two.
    const std::vector<std::string>& codesNow = registered.of(rows);
    auto now = codesNow.begin();
    std::size_t withCode = 0;
    for (std::size_t at = 0; at < rows.keysByCode.size(); ++at) {
        const std::size_t held = rows.keysByCode.rows(at);
        const std::string_view code = rows.keysByCode.code(at);
        withCode += held;
        while (now != codesNow.end() && std::string_view(*now) < code) {
            ++now;
        }
        if (now == codesNow.end() || std::string_view(*now) != code) {
            orphans[std::string(code)] += held;
        }
    }
    const auto moving = movingOldCodes(plan, rows);
    for (const RunStep& step : plan.steps) {
        if (moving[step.index]) {
            if (const std::optional<std::size_t> at = step.keysPerTable.place(t)) {
                count.moving += rows.keysByCode.rows(*at);
            }
        }
    }
    if (rows.keysByCode.counted()) {
        count.rows = rows.rowsRead;
        count.orphanedWithoutCode = rows.rowsWithoutCode;
        return;
    }
    // Only the rows the snapshot leaves out (NULL, or no code at all) are counted by
    // the server.
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    select.setText("select count(*), count(BADGE) from " + count.table);
    select.execute();
    if (select.fetch()) {
        count.rows = static_cast<std::size_t>(std::stoull(select.value(0).asText()));
        const auto notNull = static_cast<std::size_t>(std::stoull(select.value(1).asText()));
        count.orphanedWithoutCode = notNull > withCode ? notNull - withCode : 0;
    }
    select.close();
}

// An interrupted run's snapshot is as the rows were when it began; some hold their
// new code by now, others were booked or changed since. Each row is read as it is
// now and moves when it still holds the old code of the patient who owned it then.
void countRows(const RunComponents& components, const RunPlan& plan, std::size_t t,
               const AppointmentOwnership::TableRows& rows, RegisteredCodes& registered,
               TableCount& count, RowsByCode& orphans) {
    const auto moving = movingOldCodes(plan, rows);
    // The record keys of the rows that the steps carry to a new code, sorted, each
    // with its step: views into the snapshot, compact even for large tables.
    std::vector<std::pair<std::string_view, std::size_t>> owned;
    for (const RunStep& step : plan.steps) {
        const std::string_view keys = moving[step.index] ? step.keysPerTable[t] : "";
        for (std::size_t at = 0; at + rows.keyLength <= keys.size(); at += rows.keyLength) {
            owned.emplace_back(keys.substr(at, rows.keyLength), step.index);
        }
    }
    std::sort(owned.begin(), owned.end());
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    try {
        select.setText("select RDB$DB_KEY, BADGE from " + count.table);
        select.execute();
    } catch (const db::DatabaseError& error) {
        // A table dropped since the interrupted run began: the run passes it over.
        if (error.hasStatusCode(isc_dsql_relation_err) || error.hasStatusCode(isc_dsql_field_err)) {
            return;
        }
        throw;
    }
    while (select.fetch()) {
        ++count.rows;
        const db::SqlValue badge = select.value(1);
        if (badge.isNull) {
            continue;
        }
        const auto code = AppointmentOwnership::codeKey(rows, badge.asText());
        if (!code) {
            ++count.orphanedWithoutCode;
            continue;
        }
        if (!registered.has(rows, *code)) {
            ++orphans[*code];
        }
        const db::SqlValue recordKey = select.value(0);
        const std::string_view key = recordKey.bytes;
        const auto found = std::lower_bound(
            owned.begin(), owned.end(), key,
            [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
        if (found != owned.end() && found->first == key && *moving[found->second] == *code) {
            ++count.moving;
        }
    }
    select.close();
}

// The table at position t of the journal's table order.
TableCount countTable(const RunComponents& components, const RunPlan& plan, std::size_t t,
                      RegisteredCodes& registered) {
    TableCount count;
    count.table = plan.journal.tableOrder[t];
    const AppointmentOwnership::TableRows* rows = plan.ownership->rows(count.table);
    if (rows == nullptr) {
        return count;
    }
    RowsByCode orphans;
    if (plan.resumed) {
        countRows(components, plan, t, *rows, registered, count, orphans);
    } else {
        countSnapshot(components, plan, t, *rows, registered, count, orphans);
    }
    count.orphaned = count.orphanedWithoutCode;
    for (const auto& [code, held] : orphans) {
        count.orphaned += held;
        count.orphanedCodes.push_back({code, held});
    }
    // The most rows first; numbers in their order.
    std::sort(count.orphanedCodes.begin(), count.orphanedCodes.end(),
              [](const OrphanedCode& a, const OrphanedCode& b) {
                  if (a.rows != b.rows) {
                      return a.rows > b.rows;
                  }
                  if (a.code.size() != b.code.size()) {
                      return a.code.size() < b.code.size();
                  }
                  return a.code < b.code;
              });
    return count;
}

// The codes that no patient has, for the operator to look up before the run.
std::string orphanedLines(const TableCount& table) {
    std::string text;
    for (std::size_t i = 0; i < table.orphanedCodes.size() && i < kListed; ++i) {
        const OrphanedCode& orphaned = table.orphanedCodes[i];
        text += texts::checkOrphanedCode(orphaned.code, orphaned.rows);
    }
    if (table.orphanedCodes.size() > kListed) {
        text += texts::checkMoreCodes("    ", table.orphanedCodes.size() - kListed);
    }
    if (table.orphanedWithoutCode > 0) {
        text += texts::checkOrphanedWithoutCode(table.orphanedWithoutCode);
    }
    return text;
}

std::string listed(const std::vector<std::string>& ids) {
    return texts::joined(ids, kListed);
}

std::string badgeLine(const BadgeColumn& column) {
    return texts::checkBadgeColumn(column.table, column.capacity, column.longestCode,
                                   column.problem.empty());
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

namespace {

void countPlan(const RunComponents& components, RunCheck& check);

// The check of the plan that `plan` makes from the state.
RunCheck checkPlan(const RunComponents& components, bool updateAppointments,
                   const std::function<RunPlan(RunState&)>& plan) {
    RunCheck check;
    check.updateAppointments = updateAppointments;
    check.patientsDatabase = components.patients.connection().databaseName();
    check.configDatabase = components.configConnection.databaseName();
    check.otherAttachments = otherAttachmentsLine(components, updateAppointments);
    RunState state = readRunState(components, updateAppointments, false);
    check.strayJournals = state.strayJournals;
    check.plan = plan(state);
    countPlan(components, check);
    return check;
}

}  // namespace

RunCheck checkRun(const RunComponents& components, bool updateAppointments) {
    // The counts are all the check needs of the appointment rows.
    return checkPlan(components, updateAppointments, [&](RunState& state) {
        return planRun(components, updateAppointments, state, {}, nullptr, SnapshotRows::counts);
    });
}

RunCheck checkUndo(const RunComponents& components, const UndoData& undo) {
    const RunJournal& run = undo.journal;
    RunCheck check = checkPlan(components, run.updateAppointments,
                               [&](RunState& state) { return planUndo(components, undo, state); });
    check.undoLine =
        texts::checkUndo(run.runId, texts::whereAndWhen(run.startedAt, run.hostName, run.osUser));
    return check;
}

namespace {

void countPlan(const RunComponents& components, RunCheck& check) {
    const RunPlan& plan = check.plan;
    countPatients(check);
    if (plan.journal.updateAppointments && plan.ownership) {
        RegisteredCodes registered(plan.current);
        for (std::size_t t = 0; t < plan.journal.tableOrder.size(); ++t) {
            check.tables.push_back(countTable(components, plan, t, registered));
        }
    }
}

}  // namespace

namespace {

// How many patients get which codes, and whose old codes need a look.
std::string patientsText(const RunCheck& check) {
    const RunPlan& plan = check.plan;
    std::string text;
    if (!plan.journal.patients.empty()) {
        // An undo's codes are the ones from before the conversion, in no order: a
        // range of them would say nothing.
        const bool undo = !check.undoLine.empty();
        text += undo ? texts::checkToRestore(check.toRenumber)
                     : texts::checkToRenumber(check.toRenumber);
        if (check.toRenumber > 0 && !undo) {
            text += texts::checkNewCodes(check.firstCode, check.lastCode);
            text += texts::checkCodesChanging(check.codesChanging);
        }
        if (plan.resumed) {
            text += texts::checkAlreadyDone(plan.journal.patients.size() - check.toRenumber);
        }
        text += "\n";
    }
    if (!check.sharedCodes.empty()) {
        text += texts::checkSharedCodes(check.sharedCodes.size());
        for (std::size_t i = 0; i < check.sharedCodes.size() && i < kListed; ++i) {
            const SharedCode& shared = check.sharedCodes[i];
            text += texts::checkSharedCode(shared.code, listed(shared.ids));
        }
        if (check.sharedCodes.size() > kListed) {
            text += texts::checkMoreCodes("  ", check.sharedCodes.size() - kListed);
        }
    }
    if (!check.nullCodes.empty() || !check.emptyCodes.empty()) {
        text += texts::kCheckWithoutCode;
        if (!check.nullCodes.empty()) {
            text += texts::checkNullCodes(check.nullCodes.size(), listed(check.nullCodes));
        }
        if (!check.emptyCodes.empty()) {
            text += texts::checkEmptyCodes(check.emptyCodes.size(), listed(check.emptyCodes));
        }
    }
    return text;
}

// The appointment tables and the BADGE columns.
std::string tablesText(const RunCheck& check) {
    const RunPlan& plan = check.plan;
    std::string text;
    if (plan.journal.updateAppointments && plan.ownership) {
        text += texts::kCheckTables;
        for (const TableCount& table : check.tables) {
            text += texts::checkTable(table.table, table.rows, table.moving, table.orphaned) +
                    orphanedLines(table);
        }
        for (const PassedOverTable& passed : plan.journal.passedOver) {
            text += texts::checkPassedOver(passed.entry, passed.reason);
        }
    } else if (!check.updateAppointments) {
        text += texts::kCheckTablesNotUpdated;
    }
    if (!plan.badgeColumns.empty()) {
        text += texts::kCheckBadge;
        for (const BadgeColumn& column : plan.badgeColumns) {
            text += badgeLine(column);
        }
    }
    return text;
}

}  // namespace

std::string checkReportText(const RunCheck& check) {
    const RunPlan& plan = check.plan;
    std::string text =
        (check.undoLine.empty() ? texts::kCheckHeading : texts::kCheckUndoHeading) + check.undoLine;
    text += texts::checkDatabases(check.patientsDatabase, check.configDatabase,
                                  check.updateAppointments);
    if (plan.resumed) {
        text += texts::checkResumed(plan.refusals.empty(), plan.journal.startedAt,
                                    plan.journal.hostName, plan.journal.osUser);
    }
    for (const std::filesystem::path& file : check.strayJournals) {
        text += texts::checkStrayJournal(file.string());
    }
    if (plan.nothingToDo) {
        text += texts::kCheckNothingToDo;
    }
    text += patientsText(check) + tablesText(check);
    if (!check.otherAttachments.empty()) {
        text += check.otherAttachments + "\n";
    }
    const std::vector<std::string> refusals = plan.refusalMessages();
    const bool undo = !check.undoLine.empty();
    if (refusals.empty()) {
        text += undo ? texts::kCheckUndoWouldStart : texts::kCheckWouldStart;
    } else {
        text += undo ? texts::kCheckUndoWouldRefuse : texts::kCheckWouldRefuse;
        for (const std::string& refusal : refusals) {
            text += indented(refusal);
        }
    }
    return text;
}

}  // namespace renumbering
