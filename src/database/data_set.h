#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/sql_statement.h"

namespace db {

// A data set over one select, with optional statements that write a row back.
// It is walked forward, and keeps what a forward walk needs: the current row and the
// row being edited, whatever the number of rows. So that a short walk can be gone
// through again, it keeps every row from the first while they are at most
// kRowsKeptFromFirst; moving back to the first row then asks the server nothing. Once
// the walk has gone past them, the rows before the current one are dropped and
// moving back is refused: reading the select again could meet other rows than the
// walk did, which only the caller can tell apart (closing and opening it again).
//
// Lifetime: the connection and the transaction must outlive it (its statements
// unregister from them when it is destroyed), and the transaction must be one over
// that connection. It does not move (see AttachedStatement).
// Every call that can fail throws DatabaseError: a client error naming the data set
// for a misuse (closed, empty, not editing, unknown field, no modify statement), the
// server's error otherwise; an error that says the connection is lost force-closes
// the connection first, which closes the data set.
class DataSet : public AttachedStatement {
public:
    using Notification = std::function<void(DataSet&)>;

    // The name appears in the data-access layer's own error messages. Registers
    // with both; does not throw.
    DataSet(std::string name, Connection& connection, Transaction& transaction);
    // Closes; never throws. Does not end the transaction.
    ~DataSet() override;
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    const std::string& name() const { return name_; }

    void setSelectSql(std::string sql);
    void setModifySql(std::string sql);
    void setInsertSql(std::string sql);
    void setDeleteSql(std::string sql);
    void setRefreshSql(std::string sql);
    const std::string& selectSql() const { return selectSql_; }
    const std::string& modifySql() const { return modifySql_; }
    const std::string& insertSql() const { return insertSql_; }
    const std::string& deleteSql() const { return deleteSql_; }
    const std::string& refreshSql() const { return refreshSql_; }

    // Connects the connection if closed, starts the transaction if inactive,
    // prepares the statements, runs the select and stands on its first row. Throws
    // what those steps throw; a write statement refused for lack of rights only
    // leaves that statement unusable. On an error it stays closed, but a connect or
    // start already done stays done.
    void open();
    // Drops every fetched row and any edit not posted. Never throws.
    void close() noexcept;
    bool active() const { return active_; }

    // Both post a pending edit first, and throw its error. Throw a client error when
    // closed; first() also when the first row is no longer kept.
    void first();
    void next();
    bool eof() const;
    bool empty() const;

    static constexpr size_t kRowsKeptFromFirst = 16;
    // How many fetched rows the data set holds now (the row being edited apart): at
    // most kRowsKeptFromFirst.
    size_t rowsHeld() const { return rows_.size(); }

    enum class State { Inactive, Browse, Edit };
    State state() const;

    const std::vector<ColumnInfo>& fields() const;
    // Throws the layer's "field not found" error naming this data set.
    size_t fieldIndex(std::string_view fieldName) const;
    const SqlValue& fieldValue(std::string_view fieldName) const;
    std::string fieldAsText(std::string_view fieldName) const;
    // The bytes of a blob field of the current row; empty for NULL or no row.
    std::string blobField(std::string_view fieldName);

    // Throws a client error when closed, empty or without a usable modify statement.
    void edit();
    // Throw a client error when closed, for an unknown field or when not editing.
    void setFieldText(std::string_view fieldName, const std::string& text);
    void setFieldValue(std::string_view fieldName, const SqlValue& value);
    // Writes the edited row with the modify statement, reads it again when a column
    // is computed or has a default, then raises afterPost. A failed post cancels
    // the edit, so the change is never written later. An exception from afterPost
    // reaches the caller with the row already written and the data set browsing.
    void post();
    void cancel() noexcept;
    // Reads the current row again with the refresh statement, under a row lock when
    // asked (held until the transaction commits), so that an edit starts from what
    // the database holds now. False when the row is gone; the stored copy is then
    // kept. Not while editing.
    bool refreshCurrentRow(bool withLock);

    Notification afterPost;

    void connectionClosing() noexcept override { close(); }
    void transactionEnding() noexcept override { close(); }

private:
    void requireActive() const;
    void requireRow() const;
    bool fetchNext();
    void bindRowParameters(SqlStatement& statement);
    void copyColumns(const SqlStatement& from, std::vector<SqlValue>& into) const;
    bool needsRefresh();
    std::vector<SqlValue>& currentRow();
    const std::vector<SqlValue>& currentRow() const;

    std::string name_;
    std::string selectSql_, modifySql_, insertSql_, deleteSql_, refreshSql_;
    std::unique_ptr<SqlStatement> select_, modify_, insert_, delete_, refresh_, lockedRefresh_;
    bool active_ = false;
    bool editing_ = false;
    bool refreshAfterPost_ = false;
    bool allFetched_ = false;
    bool eof_ = true;
    // Rows are numbered from 0 in the select's order; rows_ holds those from
    // firstHeld_ on, up to the last one fetched.
    size_t firstHeld_ = 0;
    size_t current_ = 0;
    std::vector<std::vector<SqlValue>> rows_;
    std::vector<SqlValue> editRow_;
};

}  // namespace db
