#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "renumbering/appointment_ownership.h"
#include "renumbering/run_journal.h"

namespace renumbering {

struct RunComponents;

// An appointment row that an undo must know: by record key, and by its primary key's
// values, which a backup and restore keep while the record keys change.
struct UndoRow {
    std::string recordKey;
    std::vector<std::string> primaryKey;
    // For a moved row, the patient (index in run order) whose new code it received.
    std::size_t patient = 0;
};

struct UndoTable {
    std::string name;
    // The primary key's columns, as the server names them; none without one.
    std::vector<std::string> primaryKeyColumns;
    // The rows the conversion moved to a patient's new code.
    std::vector<UndoRow> moved;
    // The rows that held, before the conversion, a code no patient had and that the
    // conversion then handed out: they are not a booking made since with that code.
    std::vector<UndoRow> kept;
};

// What an undo of a finished conversion needs: the conversion's journal without its
// snapshot (the tables with their key length and kind only), and the rows above.
struct UndoData {
    RunJournal journal;
    std::vector<UndoTable> tables;  // in journal.tableOrder
    // The SHA-256 of the whole file it was read from, in hex: what the databases keep
    // of the file the conversion wrote.
    std::string fileSha256;
};

// The file beside a report that an undo reads: the same name, another extension.
std::filesystem::path undoDataFile(const std::filesystem::path& report);

// The undo data of a conversion that has just finished, its rows read from the
// configuration database as they stand.
UndoData collectUndoData(const RunComponents& components, const RunJournal& journal,
                         const AppointmentOwnership::Tables& snapshot);

// Written as a new owner-only file, flushed to disk, its text followed by its
// SHA-256. Returns the SHA-256 of the whole file, in hex. Throws JournalError.
std::string writeUndoData(const UndoData& data, const std::filesystem::path& file);
// The same for a conversion that has just finished, collected and written table by
// table, so that only one table's rows are held at a time; the journal is written
// as it is, with the tables of the snapshot but without their rows.
std::string writeUndoData(const RunComponents& components, const RunJournal& journal,
                          const AppointmentOwnership::Tables& snapshot,
                          const std::filesystem::path& file);

// The SHA-256 of a file written before, in hex; "" when it cannot be read.
std::string undoDataFileSha256(const std::filesystem::path& file);

// Read from the report's companion (or from the companion file itself), its
// digest checked and every line parsed strictly. Throws JournalError.
UndoData readUndoData(const std::filesystem::path& reportOrData);

}  // namespace renumbering
