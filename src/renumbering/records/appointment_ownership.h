#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renumbering/vocabulary/code_keys.h"

namespace db {
class Connection;
class SqlStatement;
class Transaction;
}  // namespace db

namespace renumbering {

// True for an ASCII letter followed by ASCII letters, digits, "_" or "$": the only
// table names that are written into a statement.
bool isPlainIdentifier(const std::string& name);

// What a plan reads of the appointment rows: every row's record key, for a run, or
// only how many rows hold each code, for the check before it.
enum class SnapshotRows { keys, counts };

// Which appointment rows held which personal code when a run began, by record key.
// Taken once at the start of a run, in the configuration transaction, which is then
// only ever committed with retaining, so the keys stay valid for the whole run.
// Each row is handed out once: that is what keeps a row from changing twice when a
// new code equals a later record's old code.
class AppointmentOwnership {
public:
    struct TableRows {
        std::size_t keyLength = 0;
        // A numeric BADGE matches as SQL compares numbers: "007" finds the row
        // holding 7. Codes are then keyed in their plain decimal form.
        bool numeric = false;
        // Code (trailing blanks dropped, as SQL compares them) to the record keys of
        // its rows, laid end to end, keyLength bytes each; after count(), how many
        // rows hold each code, and no keys.
        CodeKeys keysByCode;
        // As read or counted now (not kept in a journal): every row, NULL included,
        // and those whose value can equal no code at all (a number written with an
        // exponent).
        std::size_t rowsRead = 0;
        std::size_t rowsWithoutCode = 0;
    };
    // By table name, upper-cased.
    using Tables = std::map<std::string, TableRows>;

    // Reads BADGE and the record key of every row of each listed table that is a
    // plain identifier and exists. Names that cannot be a table (a reserved word, too
    // long), tables that do not exist and tables without BADGE are left out, with the
    // reason; any other failure throws, naming the table.
    // onRows, when given, hears of each table every kRowsReported rows while it is
    // read, and once with done set when its count is known.
    using RowsRead = std::function<void(const std::string& table, std::size_t rows, bool done)>;
    static constexpr std::size_t kRowsReported = 250000;
    static AppointmentOwnership take(db::Connection& connection, db::Transaction& transaction,
                                     const std::vector<std::string>& tables,
                                     const RowsRead& onRows = {});

    // Hears of every row as it is read, with the values of the columns it asks for
    // besides the record key and BADGE, so that what else a run needs of the rows is
    // had in the same pass.
    class RowSink {
    public:
        virtual ~RowSink() = default;
        // As each table's reading begins; the columns to read with its rows, as the
        // server names them.
        virtual std::vector<std::string> beginTable(const std::string& table,
                                                    const TableRows& shape) = 0;
        // code: the row's codeKey; nothing for NULL.
        virtual void row(std::string_view recordKey, const std::optional<std::string>& code,
                         const std::vector<std::string>& values) = 0;
    };
    // take() in two steps: the tables found and their shapes (key length and kind),
    // nothing of their rows yet; then their rows, in list order.
    static AppointmentOwnership find(db::Connection& connection, db::Transaction& transaction,
                                     const std::vector<std::string>& tables);
    void read(db::Connection& connection, db::Transaction& transaction, const RowsRead& onRows,
              RowSink* sink = nullptr);
    // read() for a check, which needs no keys: the server counts each table's rows by
    // the code they hold, one row a distinct value, so that a table of millions of
    // rows comes in a few thousand. The codes are kept as read() keeps them, with
    // their counts. A table that the server cannot count so is read row by row.
    void count(db::Connection& connection, db::Transaction& transaction, const RowsRead& onRows);

    // An ownership read back from a run's journal.
    static AppointmentOwnership fromTables(Tables tables);
    const Tables& tables() const { return tables_; }
    // A table's rows handed over whole, so that whoever makes others of them need not
    // hold both; the table is then found without rows.
    TableRows takeRows(const std::string& table);

    // The key under which a code's rows are kept in that table; nothing for a code
    // that can never equal one of its values (text in a numeric column).
    static std::optional<std::string> codeKey(const TableRows& rows, const std::string& code);

    // Whether the table (upper-cased, as the server resolves unquoted names) was found.
    bool hasTable(const std::string& table) const;
    const TableRows* rows(const std::string& table) const;
    // Why a plain name was left out; "" for a table that was read.
    std::string problem(const std::string& table) const;
    // The rows of that table that held the code when the run began and have not been
    // handed out yet: the code's place in the table's keysByCode, whose keys(place)
    // are their record keys end to end (after count(), none). They are handed out
    // now; nothing when there are none.
    std::optional<std::size_t> claim(const std::string& table, const std::string& oldCode);

private:
    void readTable(db::SqlStatement& select, const std::string& table, TableRows& rows,
                   const RowsRead& onRows, RowSink* sink);
    // False when the server cannot count the table's rows so.
    bool countTable(db::SqlStatement& select, const std::string& table, TableRows& rows);

    Tables tables_;
    // The tables found, in list order, as written in the list.
    std::vector<std::string> found_;
    std::map<std::string, std::string> problems_;
    // What the count groups a table's rows by: BADGE, or its bytes where the column's
    // collation would take codes that the run tells apart for one ("ab" and "AB").
    std::map<std::string, std::string> groupedBy_;
    // By table, a flag a code, in the table's code order: whose rows were handed out.
    std::map<std::string, std::vector<bool>> claimed_;
};

}  // namespace renumbering
