#pragma once

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/connection.h"
#include "database/sql_value.h"
#include "database/transaction.h"

namespace db {

class SqlDescriptorArea;

// A column of a statement's result, as the server describes it.
struct ColumnInfo {
    std::string name;      // alias as the server gives it
    std::string relation;  // table the column comes from, if any
    std::string field;     // the column's own name in that table
    short type = 0;
    short scale = 0;
    short subType = 0;
    short length = 0;
    bool nullable = false;
};

// One statement over a connection, in one transaction. ":NAME" marks a named
// parameter, set by its name; with named parameters off, the text goes to the
// server unchanged and "?" markers are set by position.
//
// Lifetime: the connection and the transaction must outlive it, and the transaction
// must be one over that connection. It does not move (see AttachedStatement).
// Every call that can fail throws DatabaseError; a server error that says the
// connection is lost force-closes the connection first.
class SqlStatement : public AttachedStatement {
public:
    // Registers with both; does not throw.
    SqlStatement(Connection& connection, Transaction& transaction);
    // Frees the server statement; never throws.
    ~SqlStatement() override;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    const std::string& text() const { return text_; }
    // Drops the prepared statement, also when the text is the same.
    void setText(std::string text);
    void setNamedParameters(bool on);

    bool prepared() const { return handle_ != 0; }
    // Needs the connection open and the transaction active; starts neither. Throws
    // kDatabaseClosed, kTransactionInactive or the server's error (then it stays
    // unprepared).
    void prepare();
    void unprepare() noexcept;

    // Names of the parameters, each once, in order of first use.
    std::vector<std::string> parameterNames() const;
    // Sets every marker of that name (case-insensitive); throws a client error for
    // an unknown name.
    void setParameter(std::string_view name, const SqlValue& value);
    // With named parameters on, throws a client error for an index past the markers.
    void setParameter(size_t index, const SqlValue& value);

    // Prepares if needed, then executes. A select opens its cursor. Throws as
    // prepare(), a client error for a value longer than a parameter can carry, or
    // the server's error.
    void execute();
    // Moves to the next row of an open cursor; false past the last one and without
    // a cursor. Throws kDatabaseClosed or the server's error.
    bool fetch();
    // Ends an open result; nothing on a statement without one. Throws the server's
    // error; the cursor counts as closed either way.
    void close();

    // Rows that the last execution updated, deleted or inserted, as the server
    // counts them.
    std::int64_t rowsChanged();

    bool isSelect() const { return statementType_ == isc_info_sql_stmt_select; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    // Values of the row last fetched. Only after fetch() returned true; value()
    // needs column < columns().size(). Neither is checked.
    std::vector<SqlValue> row() const;
    SqlValue value(size_t column) const;

    // The whole content of a blob, read in this statement's transaction; throws as
    // db::readBlob.
    std::string readBlob(const ISC_QUAD& id);

    void connectionClosing() noexcept override;
    void transactionEnding() noexcept override;

private:
    void requireReady() const;
    void bindParameters();
    std::vector<size_t> markersNamed(std::string_view name) const;

    std::string text_;
    bool namedParameters_ = true;
    std::vector<std::string> markerNames_;
    std::string preparedSql_;
    std::vector<SqlValue> parameterValues_;
    isc_stmt_handle handle_ = 0;
    int statementType_ = 0;
    bool cursorOpen_ = false;
    std::unique_ptr<SqlDescriptorArea> input_;
    std::unique_ptr<SqlDescriptorArea> output_;
    std::vector<ColumnInfo> columns_;
};

}  // namespace db
