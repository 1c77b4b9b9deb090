#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "renumbering/records/run_journal.h"

namespace renumbering {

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
    // Left empty when the file was read for an undo (UndoRowsKept::KeptOnly).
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

// The SHA-256 of a file written before, in hex, read as a stream; "" when it cannot be
// read.
std::string undoDataFileSha256(const std::filesystem::path& file);

// Which rows of the file are kept in memory: an undo needs only the kept ones (the
// moved ones it finds again in the tables by their new codes), a repair all of them.
enum class UndoRowsKept { All, KeptOnly };

// Read from the report's companion (or from the companion file itself) as a stream,
// its digest checked and every line parsed strictly. Throws JournalError.
UndoData readUndoData(const std::filesystem::path& reportOrData,
                      UndoRowsKept rows = UndoRowsKept::All);

}  // namespace renumbering
