/*
 * Turns a finished conversion into a text file from which it can be undone, and reads that file
 * back strictly. Writing goes from the snapshot through tableRows, which sorts out moved and kept
 * rows, and collectTable, which adds their primary keys, to writeUndoFile, which streams journal,
 * tables, counts and digest in that order. Reading has checkedText compare the digest before
 * parseUndoData takes the journal's part and readRows the rest. Both sides share one line format,
 * so rowLine and emitTable must change together with readRow and readRows.
 */
#include "renumbering/undo_data.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "database/database_error.h"
#include "database/sql_names.h"
#include "database/sql_statement.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/sha256.h"
#include "renumbering/hex_text.h"
#include "renumbering/renumbering_run.h"
#include "renumbering/run_plan.h"
#include "renumbering/undo_rows.h"
#include "texts/undo_texts.h"

namespace renumbering {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".annulla";
// readRows matches this word as a token without its space, so a change here has to be made there
// as well.
constexpr const char* kRowsTag = "rows ";
constexpr const char* kDigestTag = "sha256 ";
// Far above the data of a practice with millions of appointments.
constexpr std::size_t kMaxBytes = std::size_t{1} << 31;

// The equals sign keeps an empty value visible: it becomes a lone "=", where nothing at all would
// look like a missing token. Hex keeps a space or line end inside a name or key from splitting the
// line.
std::string hex(const std::string& bytes) {
    return "=" + hexText(bytes);
}

bool unhex(std::string_view token, std::string& bytes) {
    return !token.empty() && token[0] == '=' && bytesFromHex(token.substr(1), bytes);
}

// Splits at each single space, so a doubled or trailing space gives an empty token instead of
// being swallowed. An empty line still gives one token, so readRows can look at t[0] unchecked. "a
// b" gives bytes 0 to 1, then 2 to 3, and the loop stops at 4.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at <= line.size()) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

JournalError damaged(const std::string& where, const std::string& what) {
    return JournalError(texts::undoDataDamaged(where, what));
}

// The patient stands between the record key and the primary key, in moved lines only: the primary
// key's values begin at token 4 there and at token 3 in kept lines, and readRow relies on these
// places.
std::string rowLine(const char* tag, const std::string& table, const UndoRow& row,
                    bool withPatient) {
    std::string line = std::string(tag) + " " + hex(table) + " " + hex(row.recordKey);
    if (withPatient) {
        line += " " + std::to_string(row.patient);
    }
    for (const std::string& value : row.primaryKey) {
        line += " " + hex(value);
    }
    return line + "\n";
}

// The rows of one table, handed on in pieces of about a megabyte: the whole is as
// large as the rows.
void emitTable(const UndoTable& table, const TextSink& sink) {
    // This line is written even for a table without rows or without a primary key: the reader
    // creates the table from it, and learns how many values each row must have.
    std::string text = "primary " + hex(table.name);
    for (const std::string& column : table.primaryKeyColumns) {
        text += " " + hex(column);
    }
    text += "\n";
    auto flush = [&](bool always) {
        if (always || text.size() >= (1U << 20)) {
            sink(text);
            text.clear();
        }
    };
    for (const UndoRow& row : table.moved) {
        text += rowLine("moved", table.name, row, true);
        flush(false);
    }
    for (const UndoRow& row : table.kept) {
        text += rowLine("kept", table.name, row, false);
        flush(false);
    }
    flush(true);
}

// Hands each table of the undo data, in the journal's table order, to the writer.
using TableWriter = std::function<void(const UndoTable&)>;
using TableSource = std::function<void(const TableWriter&)>;

// The file: the journal's part (its snapshot the tables without rows), each table's
// rows as the source hands them over, their counts, then the digest of it all.
// Written and digested as it is made, never whole in memory.
std::string writeUndoFile(const RunJournal& journal, const AppointmentOwnership::Tables& tables,
                          const TableSource& source, const fs::path& file) {
    try {
        platform::NewFile out = platform::NewFile::create(file);
        // The text's digest ends the file; the whole file's, last line included, is
        // what the databases keep.
        platform::Sha256 digest;
        platform::Sha256 whole;
        const TextSink write = [&](std::string_view piece) {
            digest.add(piece);
            whole.add(piece);
            out.write(piece);
        };
        emitJournal(journal, tables, write);
        std::size_t count = 0;
        std::size_t moved = 0;
        std::size_t kept = 0;
        source([&](const UndoTable& table) {
            emitTable(table, write);
            ++count;
            moved += table.moved.size();
            kept += table.kept.size();
        });
        // The counts follow the tables because they are known only once the source has handed over
        // the last one.
        write(kRowsTag + std::to_string(count) + " " + std::to_string(moved) + " " +
              std::to_string(kept) + "\n");
        const std::string last = kDigestTag + digest.finishHex() + "\n";
        whole.add(last);
        out.write(last);
        // The hash is returned only after the file has been synced and closed, so the caller gets
        // none for a write that failed at the end.
        out.syncAndClose();
        return whole.finishHex();
    } catch (const std::system_error& error) {
        // An error of the removal is dropped, so that the one reported is the failure that stopped
        // the writing.
        std::error_code ignored;
        fs::remove(file, ignored);
        throw JournalError(
            texts::reportNotWritten(platform::localText(file), error.code().message()));
    }
}

// The journal without its rows: what an undo needs of the tables is their order, key
// length and kind.
RunJournal withoutRows(const RunJournal& journal, const AppointmentOwnership::Tables& snapshot) {
    // Copied field by field: a field added to RunJournal is missing from the undo data until it is
    // added here too. The undoes are left out on purpose, since parseUndoData refuses a journal
    // that has any.
    RunJournal copy;
    copy.runId = journal.runId;
    copy.startedAt = journal.startedAt;
    copy.hostName = journal.hostName;
    copy.osUser = journal.osUser;
    copy.patientsDatabase = journal.patientsDatabase;
    copy.configDatabase = journal.configDatabase;
    copy.updateAppointments = journal.updateAppointments;
    copy.patients = journal.patients;
    copy.tableOrder = journal.tableOrder;
    copy.passedOver = journal.passedOver;
    for (const std::string& table : journal.tableOrder) {
        AppointmentOwnership::TableRows& rows = copy.snapshot[table];
        rows.keyLength = snapshot.at(table).keyLength;
        rows.numeric = snapshot.at(table).numeric;
    }
    return copy;
}

// The moved and kept rows of one table, by record key, from the snapshot.
UndoTable tableRows(const std::string& name, const AppointmentOwnership::TableRows& rows,
                    const std::vector<JournalPatient>& patients) {
    UndoTable table;
    table.name = name;
    // Codes are compared in the form codeKey gives them for this table; a code for which it gives
    // none stays out of the sets.
    std::unordered_set<std::string> oldCodes;
    std::unordered_set<std::string> newCodes;
    for (const JournalPatient& patient : patients) {
        if (const auto key = AppointmentOwnership::codeKey(rows, patient.original)) {
            oldCodes.insert(*key);
        }
        if (const auto key = AppointmentOwnership::codeKey(rows, patient.newCode)) {
            newCodes.insert(*key);
        }
    }
    for (const auto& [key, owner] : rowOwners(rows, patients)) {
        table.moved.push_back({key, {}, owner});
    }
    for (const auto& [code, keys] : rows.keysByCode) {
        // Kept are the rows of a code that is some patient's new code and no patient's old one.
        // With patients 5 to 1 and 1 to 2, the rows under 2 are kept, those under 5 and 1 belonged
        // to patients, and those under 9 play no part.
        if (oldCodes.count(code) != 0 || newCodes.count(code) == 0) {
            continue;
        }
        // The keys of a code lie end to end in one string: with a key length of 8, 24 bytes are
        // cut at 0, 8 and 16.
        for (std::size_t at = 0; at + rows.keyLength <= keys.size(); at += rows.keyLength) {
            table.kept.push_back({keys.substr(at, rows.keyLength), {}, 0});
        }
    }
    // Sorting by record key makes the order of the lines independent of the order in which the
    // containers yield the rows.
    const auto byKey = [](const UndoRow& a, const UndoRow& b) { return a.recordKey < b.recordKey; };
    std::sort(table.moved.begin(), table.moved.end(), byKey);
    std::sort(table.kept.begin(), table.kept.end(), byKey);
    return table;
}

// Takes the last digest tag in the file, which must begin a line, and returns the text before it.
// The file must end in a newline, so one cut off within its last line is refused here.
std::string checkedText(const std::string& bytes, const std::string& where) {
    const std::size_t last = bytes.rfind(kDigestTag);
    if (last == std::string::npos || bytes.empty() || bytes.back() != '\n' ||
        (last != 0 && bytes[last - 1] != '\n')) {
        throw damaged(where, texts::kDamagedNoDigest);
    }
    const std::size_t digestAt = last + std::string(kDigestTag).size();
    // Everything between the tag and the final newline is compared, so extra text after the digest
    // fails as a wrong digest does.
    if (bytes.substr(digestAt, bytes.size() - 1 - digestAt) !=
        platform::sha256Hex(std::string_view(bytes).substr(0, last))) {
        throw damaged(where, texts::kDamagedDigest);
    }
    return bytes.substr(0, last);
}

// Searches the tables read so far, so a row is refused when its table's "primary" line has not
// come yet. The pointer leads into data.tables and holds only until the next table is appended;
// readRow is done with it within one line.
UndoTable* tableNamed(UndoData& data, std::string_view token, const std::string& where) {
    std::string name;
    if (!unhex(token, name)) {
        throw damaged(where, texts::kDamagedTable);
    }
    for (UndoTable& table : data.tables) {
        if (table.name == name) {
            return &table;
        }
    }
    throw damaged(where, texts::kDamagedTable);
}

// A "moved" or "kept" line: table, record key, the patient for a moved row, then the
// primary key's values.
void readRow(UndoData& data, const std::vector<std::string_view>& t, bool moved,
             const std::string& where) {
    UndoTable& table = *tableNamed(data, t[1], where);
    const std::size_t first = moved ? 4 : 3;
    UndoRow row;
    const std::size_t keyLength = data.journal.snapshot.at(table.name).keyLength;
    if (t.size() != first + table.primaryKeyColumns.size() || !unhex(t[2], row.recordKey) ||
        row.recordKey.size() != keyLength) {
        throw damaged(where, texts::kDamagedRows);
    }
    if (moved) {
        const std::string index(t[3]);
        // Digits only, so no sign or space gets through, and at most 18 of them, so that stoull
        // cannot overflow. The index must also name a patient of the journal: of 3 patients, "2"
        // passes and "3" is refused.
        if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos ||
            index.size() > 18 || std::stoull(index) >= data.journal.patients.size()) {
            throw damaged(where, texts::kDamagedRows);
        }
        row.patient = static_cast<std::size_t>(std::stoull(index));
    }
    for (std::size_t i = first; i < t.size(); ++i) {
        std::string value;
        if (!unhex(t[i], value)) {
            throw damaged(where, texts::kDamagedRows);
        }
        row.primaryKey.push_back(std::move(value));
    }
    (moved ? table.moved : table.kept).push_back(std::move(row));
}

// Goes line by line until the "rows" line, the only way to a normal return; text that ends before
// it is incomplete, even where each line was good.
void readRows(UndoData& data, std::string_view text, const std::string& where) {
    std::size_t moved = 0;
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            throw damaged(where, texts::kDamagedIncomplete);
        }
        const std::vector<std::string_view> t = tokens(text.substr(at, end - at));
        at = end + 1;
        if (t[0] == "primary" && t.size() >= 2) {
            std::string name;
            // In the journal's table order, each once.
            if (!unhex(t[1], name) || data.tables.size() >= data.journal.tableOrder.size() ||
                data.journal.tableOrder[data.tables.size()] != name) {
                throw damaged(where, texts::kDamagedTable);
            }
            UndoTable table;
            table.name = name;
            for (std::size_t i = 2; i < t.size(); ++i) {
                std::string column;
                if (!unhex(t[i], column) || column.empty()) {
                    throw damaged(where, texts::kDamagedTable);
                }
                table.primaryKeyColumns.push_back(std::move(column));
            }
            data.tables.push_back(std::move(table));
        } else if ((t[0] == "moved" && t.size() >= 4) || (t[0] == "kept" && t.size() >= 3)) {
            readRow(data, t, t[0] == "moved", where);
            ++(t[0] == "moved" ? moved : kept);
        } else if (t[0] == "rows" && t.size() == 4) {
            // The counts are compared as text, so "01" does not pass for 1. The last condition
            // refuses a file whose counts agree with its rows but which lacks a table the journal
            // names.
            if (t[1] != std::to_string(data.tables.size()) || t[2] != std::to_string(moved) ||
                t[3] != std::to_string(kept) ||
                data.tables.size() != data.journal.tableOrder.size()) {
                throw damaged(where, texts::kDamagedCounts);
            }
            // `at` is already past this line's newline, so it equals the size only when nothing
            // follows.
            if (at != text.size()) {
                throw damaged(where, texts::kDamagedAfterEnd);
            }
            return;
        } else {
            throw damaged(where, texts::kDamagedUnknownLine);
        }
    }
    throw damaged(where, texts::kDamagedIncomplete);
}

UndoData parseUndoData(const std::string& text, const std::string& where) {
    // The journal's part ends with its "end" line; nothing in a line starts with it.
    const std::size_t endLine = text.find("\nend ");
    const std::size_t journalEnd =
        endLine == std::string::npos ? std::string::npos : text.find('\n', endLine + 1);
    if (journalEnd == std::string::npos) {
        throw damaged(where, texts::kDamagedIncomplete);
    }
    UndoData data;
    // The cut falls after the newline of the "end" line, so parseJournal gets whole lines and
    // readRows starts at the first "primary" line.
    data.journal = parseJournal(text.substr(0, journalEnd + 1), where);
    if (!data.journal.undoes.empty()) {
        throw damaged(where, texts::kDamagedHeader);
    }
    // Table names reach statements: only plain names, as the run writes them.
    for (const std::string& table : data.journal.tableOrder) {
        if (!isPlainIdentifier(table) || table != db::upperSqlName(table)) {
            throw damaged(where, texts::kDamagedTable);
        }
    }
    // Library exceptions, such as `at` finding no snapshot entry for a listed table, become a
    // damaged file as well; a JournalError passes unchanged to keep its more exact reason.
    try {
        readRows(data, std::string_view(text).substr(journalEnd + 1), where);
    } catch (const JournalError&) {
        throw;
    } catch (const std::exception&) {
        throw damaged(where, texts::kDamagedValue);
    }
    return data;
}

}  // namespace

// Replaces the extension or adds one where there is none: "run.txt" and "run" both give
// "run.annulla".
fs::path undoDataFile(const fs::path& report) {
    fs::path file = report;
    file.replace_extension(kExtension);
    return file;
}

namespace {

// The tables of the snapshot with their key length and kind only.
AppointmentOwnership::Tables withoutRows(const std::vector<std::string>& tableOrder,
                                         const AppointmentOwnership::Tables& snapshot) {
    AppointmentOwnership::Tables tables;
    for (const std::string& table : tableOrder) {
        AppointmentOwnership::TableRows& rows = tables[table];
        rows.keyLength = snapshot.at(table).keyLength;
        rows.numeric = snapshot.at(table).numeric;
    }
    return tables;
}

// One table's rows and their primary keys, read from the configuration database.
UndoTable collectTable(const RunComponents& components, const std::string& name,
                       const AppointmentOwnership::TableRows& rows,
                       const std::vector<JournalPatient>& patients) {
    // The rows come from the snapshot alone; the database is asked only for the primary key's
    // columns and values. A table without a primary key keeps its rows by record key.
    UndoTable table = tableRows(name, rows, patients);
    try {
        table.primaryKeyColumns = primaryKeyColumns(components, name);
        if (!table.primaryKeyColumns.empty()) {
            addPrimaryKeys(components, table);
        }
    } catch (const db::DatabaseError& error) {
        // A lost server is no dropped table: the file is written once, whole.
        if (error.isLostConnection() || error.hasStatusCode(isc_io_error)) {
            throw;
        }
        // A table dropped since the run began: its rows are known by key only.
        table.primaryKeyColumns.clear();
        // Columns and values are cleared together, as some rows may have been filled before the
        // error: readRow refuses a row whose number of values differs from the number of columns.
        for (auto* kinds : {&table.moved, &table.kept}) {
            for (UndoRow& row : *kinds) {
                row.primaryKey.clear();
            }
        }
    }
    return table;
}

}  // namespace

// Holds the rows of all tables at once, unlike the writeUndoData that takes the snapshot.
UndoData collectUndoData(const RunComponents& components, const RunJournal& journal,
                         const AppointmentOwnership::Tables& snapshot) {
    UndoData data;
    data.journal = withoutRows(journal, snapshot);
    for (const std::string& name : journal.tableOrder) {
        data.tables.push_back(collectTable(components, name, snapshot.at(name), journal.patients));
    }
    return data;
}

std::string writeUndoData(const UndoData& data, const fs::path& file) {
    return writeUndoFile(
        data.journal, data.journal.snapshot,
        [&data](const TableWriter& write) {
            for (const UndoTable& table : data.tables) {
                write(table);
            }
        },
        file);
}

std::string writeUndoData(const RunComponents& components, const RunJournal& journal,
                          const AppointmentOwnership::Tables& snapshot, const fs::path& file) {
    return writeUndoFile(
        journal, withoutRows(journal.tableOrder, snapshot),
        [&](const TableWriter& write) {
            for (const std::string& name : journal.tableOrder) {
                // Each collected table is a temporary, freed as soon as it is written. The
                // database is thus read while the file is open, and an error that collectTable
                // rethrows goes through writeUndoFile to the caller.
                write(collectTable(components, name, snapshot.at(name), journal.patients));
            }
        },
        file);
}

std::string undoDataFileSha256(const fs::path& file) {
    try {
        // Hashes all bytes, digest line included, so the result can be compared with what
        // writeUndoData returned.
        return platform::sha256Hex(platform::readPrivateFile(file, kMaxBytes));
    } catch (const std::system_error&) {
        return {};
    }
}

UndoData readUndoData(const fs::path& reportOrData) {
    const fs::path file =
        reportOrData.extension() == kExtension ? reportOrData : undoDataFile(reportOrData);
    const std::string where = platform::localText(file);
    std::string bytes;
    try {
        bytes = platform::readPrivateFile(file, kMaxBytes);
    } catch (const std::system_error& error) {
        throw JournalError(texts::undoDataUnreadable(where, error.what()));
    }
    UndoData data = parseUndoData(checkedText(bytes, where), where);
    // Taken over the file's bytes and not from its last line, whose digest leaves that line out:
    // this is the value writeUndoFile returned for the same bytes.
    data.fileSha256 = platform::sha256Hex(bytes);
    return data;
}

}  // namespace renumbering
