/*
 * Sorts the appointment rows of a conversion into moved and kept ones and writes them to the undo
 * file, along two paths. In a fresh conversion SnapshotUndoRows is driven while the tables are
 * read: begin, then beginTable and the rows of that table, which are judged by two code indexes
 * rebuilt per table. For an interrupted run, readCompletionRows reads the tables again and matches
 * their rows by record key with the snapshot's, since the codes may have changed in between, and
 * tallies them. Both paths build their indexes with patientOfCode and handedOutCodes, so an old
 * code takes precedence over a new one on either.
 */
#include "renumbering/undo/undo_file_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "renumbering/undo/undo_rows.h"
#include "renumbering/vocabulary/code_index.h"
#include "renumbering/vocabulary/hex_text.h"
#include "renumbering/vocabulary/run_vocabulary.h"

namespace renumbering {

namespace {

// The first patient (index in run order) of each old code, as the table compares
// codes: the one whose rows they are.
CodeIndex patientOfCode(const AppointmentOwnership::TableRows& shape,
                        const JournalPatients& patients) {
    CodeIndex first;
    first.reserve(patients.size());
    for (std::size_t i = 0; i < patients.size(); ++i) {
        if (const auto key = AppointmentOwnership::codeKey(shape, patients[i].original)) {
            first.add(*key, static_cast<std::uint32_t>(i));
        }
    }
    first.finish();
    return first;
}

// The new codes, as the table compares them, of codes that no patient had before.
CodeIndex handedOutCodes(const AppointmentOwnership::TableRows& shape,
                         const JournalPatients& patients, const CodeIndex& oldCodes) {
    CodeIndex codes;
    for (const JournalPatient& patient : patients) {
        // With patient A going from 5 to 7 and B from 7 to 9, code 7 is left out here: a row
        // holding 7 is B's and moves to 9. Code 9, if nobody had it before, is added.
        if (const auto key = AppointmentOwnership::codeKey(shape, patient.newCode);
            key && !oldCodes.contains(*key)) {
            // The 0 is a filler: these codes are asked for with contains, never for a patient.
            codes.add(*key, 0);
        }
    }
    codes.finish();
    return codes;
}

// The snapshot's rows of one table that its undo file lists, by record key: sorted
// end to end, with each one's patient, so that a table of millions of rows is looked
// up in a few bytes per row.
class SnapshotKeys {
public:
    // Stands in the place of a patient's index for a row that is kept, so it must be ruled out
    // before patient() is used as an index.
    static constexpr std::uint32_t kKept = UINT32_MAX;

    SnapshotKeys(const AppointmentOwnership::TableRows& rows, const JournalPatients& patients)
        : keyLength_(rows.keyLength) {
        const auto oldCodes = patientOfCode(rows, patients);
        const auto handedOut = handedOutCodes(rows, patients, oldCodes);
        std::string keys;
        std::vector<std::uint32_t> patientOf;
        for (const auto& [code, codeKeys] : rows.keysByCode) {
            const std::optional<std::uint32_t> owner = oldCodes.find(code);
            const bool kept = !owner && handedOut.contains(code);
            // Rows whose code the conversion neither takes away nor hands out are not listed. A
            // key length of zero would make the division below fail.
            if ((!owner && !kept) || keyLength_ == 0) {
                continue;
            }
            keys += codeKeys;
            // The keys of a code lie end to end, so 24 bytes with keys of 8 give three entries,
            // all with the same patient. This keeps patientOf in step with keys.
            patientOf.insert(patientOf.end(), codeKeys.size() / keyLength_, kept ? kKept : *owner);
        }
        // Positions are sorted instead of the keys themselves, so that each key and its patient
        // can then be copied out together. The comparison is by unsigned bytes, the same order
        // find() relies on when it compares string views.
        std::vector<std::uint32_t> order(patientOf.size());
        std::iota(order.begin(), order.end(), 0U);
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::memcmp(keys.data() + a * keyLength_, keys.data() + b * keyLength_,
                               keyLength_) < 0;
        });
        keys_.reserve(keys.size());
        patients_.reserve(order.size());
        for (const std::uint32_t at : order) {
            keys_.append(keys, at * keyLength_, keyLength_);
            patients_.push_back(patientOf[at]);
            moved_ += patientOf[at] != kKept ? 1 : 0;
        }
    }

    std::size_t size() const { return patients_.size(); }
    std::size_t moved() const { return moved_; }
    // The view points into keys_ and is good only as long as this object is.
    std::string_view key(std::size_t at) const {
        return std::string_view(keys_).substr(at * keyLength_, keyLength_);
    }
    std::uint32_t patient(std::size_t at) const { return patients_[at]; }
    // The position of the key; size() for one not listed.
    std::size_t find(std::string_view key) const {
        if (key.size() != keyLength_ || keyLength_ == 0) {
            return size();
        }
        // Looks for the first key not below the one sought, in the range from low up to but not
        // including high. With three keys and the second sought: middle 1 is not below, so high
        // becomes 1; middle 0 is below, so low becomes 1, and the key there is compared for
        // equality.
        std::size_t low = 0;
        std::size_t high = size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (this->key(middle) < key) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low < size() && this->key(low) == key ? low : size();
    }

private:
    std::size_t keyLength_;
    std::string keys_;
    std::vector<std::uint32_t> patients_;
    std::size_t moved_ = 0;
};

// What a row the completion finds says for the tally: carried already, carried by
// the completion, or left alone (changed by someone else in between).
void tallyRow(const AppointmentOwnership::TableRows& shape, const RunPlan& plan,
              std::size_t patient, std::string_view recordKey, const db::SqlValue& badge,
              TableTally& tally) {
    const JournalPatient& owner = plan.journal.patients[patient];
    const auto code =
        badge.isNull ? std::nullopt : AppointmentOwnership::codeKey(shape, badge.asText());
    // Two missing keys would compare equal, so a null badge, or one without a key, has to be ruled
    // out first; such a row ends up among those left alone.
    const bool holdsNew = code && code == AppointmentOwnership::codeKey(shape, owner.newCode);
    // The old code alone is not enough: where the patient's step carries no appointments, the row
    // stays as it is and is listed as left alone.
    const bool willMove = code && code == AppointmentOwnership::codeKey(shape, owner.original) &&
                          plan.steps.at(patient).carryAppointments;
    if (holdsNew || willMove) {
        ++tally.carried;
    } else {
        tally.leftAloneRows.push_back({hexText(recordKey), badge.isNull, badge.asText(), owner.id});
    }
}

// A table gone since the run began: its rows are known by record key only, and
// nothing is left of them to count.
void writeKeysOnly(const SnapshotKeys& keys, UndoFileWriter& writer) {
    for (std::size_t at = 0; at < keys.size(); ++at) {
        if (keys.patient(at) == SnapshotKeys::kKept) {
            writer.kept(keys.key(at), {});
        } else {
            writer.moved(keys.key(at), keys.patient(at), {});
        }
    }
}

TableTally completionTable(const RunComponents& components, const RunPlan& plan,
                           const std::string& table, UndoFileWriter* writer) {
    const AppointmentOwnership::TableRows& shape = *plan.ownership->rows(table);
    const SnapshotKeys keys(shape, plan.journal.patients);
    TableTally tally{table, 0, 0, {}};
    std::vector<std::string> columns;
    db::SqlStatement select(components.configConnection, components.configTransaction);
    select.setNamedParameters(false);
    try {
        if (writer != nullptr) {
            columns = primaryKeyColumns(components, table);
        }
        // The record key is column 0 and the badge column 1, so the primary key's values start at
        // 2. Without a writer there are no such columns and the pass only tallies.
        std::string sql = "select RDB$DB_KEY, BADGE";
        for (const std::string& column : columns) {
            sql += ", " + db::quotedSqlName(column);
        }
        select.setText(sql + " from " + table);
        select.execute();
    } catch (const db::DatabaseError& error) {
        // A lost server is no dropped table: the file is written whole or not at all.
        if (error.isLostConnection() || error.hasStatusCode(isc_io_error)) {
            throw;
        }
        // The table is entered even so, without columns, because planTables pairs the file's
        // tables with the table order by position. Its tally stays at zero.
        if (writer != nullptr) {
            writer->table(table, {});
            writeKeysOnly(keys, *writer);
        }
        return tally;
    }
    // Entered only once the select has run: the failure branch above makes its own entry, and the
    // table would otherwise be there twice.
    if (writer != nullptr) {
        writer->table(table, columns);
    }
    std::vector<std::string> values(columns.size());
    while (select.fetch()) {
        const std::string recordKey = select.value(0).bytes;
        const std::size_t at = keys.find(recordKey);
        // Not in the snapshot's list: the row was added since, or its code had no part in the
        // conversion.
        if (at == keys.size()) {
            continue;
        }
        const bool kept = keys.patient(at) == SnapshotKeys::kKept;
        if (writer != nullptr) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                values[i] = select.value(i + 2).asText();
            }
            if (kept) {
                writer->kept(recordKey, values);
            } else {
                writer->moved(recordKey, keys.patient(at), values);
            }
        }
        if (!kept) {
            tallyRow(shape, plan, keys.patient(at), recordKey, select.value(1), tally);
        }
    }
    select.close();
    // Counted from the snapshot, so rows deleted since are included though leftAloneRows can't
    // show them: of 10 moved rows with 7 carried, 1 changed and 2 gone, 3 are left alone and one
    // is listed. The minimum keeps the unsigned subtraction from wrapping.
    tally.leftAlone = keys.moved() - std::min(tally.carried, keys.moved());
    return tally;
}

}  // namespace

SnapshotUndoRows::SnapshotUndoRows(const RunComponents& components, UndoFileWriter& writer)
    : components_(components), writer_(writer) {}

void SnapshotUndoRows::begin(const RunJournal& journal, const AppointmentOwnership& found) {
    // Only the address is kept, so the journal must outlive the reading of the tables.
    journal_ = &journal;
    writer_.begin(journal, found.tables());
}

std::vector<std::string> SnapshotUndoRows::beginTable(
    const std::string& table, const AppointmentOwnership::TableRows& shape) {
    const std::vector<std::string>& order = journal_->tableOrder;
    inTable_ = std::find(order.begin(), order.end(), table) != order.end();
    // A table outside the run's order gets no entry in the file, and row() passes over its rows
    // until the next beginTable.
    if (!inTable_) {
        return {};
    }
    patientOfCode_ = patientOfCode(shape, journal_->patients);
    newCodes_ = handedOutCodes(shape, journal_->patients, patientOfCode_);
    std::vector<std::string> columns = primaryKeyColumns(components_, table);
    writer_.table(table, columns);
    return columns;
}

void SnapshotUndoRows::row(std::string_view recordKey, const std::optional<std::string>& code,
                           const std::vector<std::string>& values) {
    if (!inTable_ || !code) {
        return;
    }
    // The code is looked up as it comes, so it must already be in the form codeKey gives for this
    // table.
    if (const std::optional<std::uint32_t> owner = patientOfCode_.find(*code)) {
        writer_.moved(recordKey, *owner, values);
    } else if (newCodes_.contains(*code)) {
        writer_.kept(recordKey, values);
    }
}

std::vector<TableTally> readCompletionRows(const RunComponents& components, const RunPlan& plan,
                                           UndoFileWriter* writer) {
    // Done before the checks below, so that a run without appointments still gets its file begun,
    // with an empty set of tables.
    if (writer != nullptr) {
        writer->begin(plan.journal,
                      plan.ownership ? plan.ownership->tables() : AppointmentOwnership::Tables{});
    }
    std::vector<TableTally> tallies;
    if (!plan.journal.updateAppointments || !plan.ownership) {
        return tallies;
    }
    for (const std::string& table : plan.journal.tableOrder) {
        tallies.push_back(completionTable(components, plan, table, writer));
    }
    return tallies;
}

}  // namespace renumbering
