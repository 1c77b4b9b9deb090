/*
 * Walks the result of a select row by row and writes changes to the current row back through a
 * modify statement. open prepares the statements, runs the select and fetches the first row; next
 * steps through the held rows and fetches more when they run out. edit copies the current row, the
 * field setters change the copy, and post sends it to the server and then puts it in the row's
 * place. Moves post a pending edit first. current_ and firstHeld_ are both counted from the start
 * of the result, so their difference is the index into rows_.
 */
#include "database/data_set.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "database/blob.h"
#include "database/database_error.h"
#include "database/sql_names.h"
#include "texts/database_texts.h"

namespace db {

namespace {

// One lasting null, so that fieldValue can return a reference even when there is no row.
const SqlValue& nullValue() {
    static const SqlValue value;
    return value;
}

// Columns that the server fills in itself: computed, or with a default of their own
// or of their domain. A row holding one is read again after it is posted.
constexpr const char* kServerFilledColumnsSql =
    "select rf.RDB$FIELD_NAME from RDB$RELATION_FIELDS rf "
    "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "where rf.RDB$RELATION_NAME = ? and (rf.RDB$DEFAULT_SOURCE is not null "
    "or f.RDB$DEFAULT_SOURCE is not null or f.RDB$COMPUTED_BLR is not null)";

}  // namespace

DataSet::DataSet(std::string name, Connection& connection, Transaction& transaction)
    : AttachedStatement(connection, transaction), name_(std::move(name)) {}

DataSet::~DataSet() {
    close();
}

// Like the other SQL setters it closes first, so that held rows never belong to a text already
// replaced. The statement object is exchanged later, when open sees that the text differs.
void DataSet::setSelectSql(std::string sql) {
    close();
    selectSql_ = std::move(sql);
}
void DataSet::setModifySql(std::string sql) {
    close();
    modifySql_ = std::move(sql);
}
void DataSet::setInsertSql(std::string sql) {
    close();
    insertSql_ = std::move(sql);
}
void DataSet::setDeleteSql(std::string sql) {
    close();
    deleteSql_ = std::move(sql);
}
void DataSet::setRefreshSql(std::string sql) {
    close();
    refreshSql_ = std::move(sql);
}

void DataSet::open() {
    if (active_) {
        return;
    }
    if (!connection().connected()) {
        connection().setConnected(true);
    }
    if (!transaction().active()) {
        transaction().start();
    }
    // An empty text drops the statement, a changed one replaces it, and one already prepared is
    // kept, so reopening does not prepare it again. A statement left unprepared for lack of rights
    // is tried again at each open.
    auto prepared = [&](std::unique_ptr<SqlStatement>& statement, const std::string& sql,
                        bool mayLackRights) {
        if (sql.empty()) {
            statement.reset();
            return;
        }
        if (!statement || statement->text() != sql) {
            statement = std::make_unique<SqlStatement>(connection(), transaction());
            statement->setText(sql);
        }
        if (statement->prepared()) {
            return;
        }
        try {
            statement->prepare();
        } catch (const DatabaseError& error) {
            // Without rights for a write statement the data set still reads; only
            // that statement stays unusable.
            if (!mayLackRights || !error.hasStatusCode(isc_no_priv)) {
                throw;
            }
        }
    };
    prepared(select_, selectSql_, false);
    prepared(delete_, deleteSql_, true);
    prepared(insert_, insertSql_, true);
    prepared(modify_, modifySql_, true);
    prepared(refresh_, refreshSql_, true);
    // Asked after the select is prepared, since needsRefresh goes by its columns, and only when
    // there is a refresh statement able to run.
    refreshAfterPost_ = refresh_ && refresh_->prepared() && needsRefresh();

    select_->execute();
    rows_.clear();
    allFetched_ = false;
    active_ = true;
    editing_ = false;
    firstHeld_ = 0;
    current_ = 0;
    // The rows and counters must be reset before this call, which numbers the new row from them.
    // An empty result starts at its end.
    eof_ = !fetchNext();
}

// Collects the distinct relations behind the select's columns, so each is looked up at most once,
// and stops at the first selected column that the server fills. Columns without a relation, such
// as expressions, are left out.
bool DataSet::needsRefresh() {
    std::set<std::string> relations;
    for (const ColumnInfo& column : select_->columns()) {
        if (!column.relation.empty()) {
            relations.insert(column.relation);
        }
    }
    SqlStatement lookup(connection(), transaction());
    // The query marks its parameter with '?', so it is set by position, not by name.
    lookup.setNamedParameters(false);
    lookup.setText(kServerFilledColumnsSql);
    for (const std::string& relation : relations) {
        lookup.setParameter(size_t{0}, SqlValue::text(relation));
        lookup.execute();
        while (lookup.fetch()) {
            // The system tables pad names with blanks, which would make the comparison below fail.
            const std::string field = withoutTrailingBlanks(lookup.value(0).asText());
            for (const ColumnInfo& column : select_->columns()) {
                if (column.relation == relation && column.field == field) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Drops a pending edit without posting it and may be called on a closed data set. The prepared
// statements stay for the next open, and eof_ is set so that a loop over the rows ends.
void DataSet::close() noexcept {
    if (select_) {
        try {
            select_->close();
        } catch (...) {
            // Closing drops the rows whatever the server says.
        }
    }
    rows_.clear();
    editRow_.clear();
    active_ = false;
    editing_ = false;
    allFetched_ = false;
    eof_ = true;
    firstHeld_ = 0;
    current_ = 0;
}

bool DataSet::fetchNext() {
    // Once the end has been met the cursor is not asked again.
    if (allFetched_) {
        return false;
    }
    if (!select_->fetch()) {
        allFetched_ = true;
        return false;
    }
    // The new row's index in the whole result. If kRowsKeptFromFirst were 3, rows 0 to 2 would
    // pile up; row 3 would replace them and firstHeld_ become 3.
    const size_t number = firstHeld_ + rows_.size();
    if (number < kRowsKeptFromFirst) {
        rows_.push_back(select_->row());
        return true;
    }
    // Past the rows kept from the first one, the new row is the only one held: the
    // walk never comes back to the others.
    std::vector<SqlValue> row = select_->row();
    rows_.clear();
    rows_.push_back(std::move(row));
    firstHeld_ = number;
    return true;
}

// Needs a held row and current_ not below firstHeld_. After fetchNext has replaced the rows, that
// holds again only once next has advanced current_.
std::vector<SqlValue>& DataSet::currentRow() {
    return rows_[current_ - firstHeld_];
}

const std::vector<SqlValue>& DataSet::currentRow() const {
    return rows_[current_ - firstHeld_];
}

void DataSet::requireActive() const {
    if (!active_) {
        throw DatabaseError::client(name_ + ": Cannot perform this operation on a closed dataset");
    }
}

void DataSet::requireRow() const {
    if (rows_.empty()) {
        throw DatabaseError::client(name_ + ": Cannot perform this operation on an empty dataset");
    }
}

void DataSet::first() {
    requireActive();
    // Refused before a pending edit is posted: a move that cannot be made changes
    // nothing.
    if (firstHeld_ != 0) {
        throw DatabaseError::client(name_ +
                                    ": Cannot move back to the first row: only the rows from "
                                    "the current one on are kept");
    }
    if (editing_) {
        post();
    }
    current_ = 0;
    // Takes back an end reached earlier, so the held rows can be walked again.
    eof_ = rows_.empty();
}

void DataSet::next() {
    requireActive();
    // Comes before the test for the end, so an edit of the last row is still written. If the post
    // throws, the position has not moved.
    if (editing_) {
        post();
    }
    if (eof_) {
        return;
    }
    // Fetches only from the last held row: with rows 0 to 4 held, current_ 3 gives 4 < 5 and just
    // steps, while current_ 4 gives 5 < 5 and asks the server.
    if (current_ + 1 < firstHeld_ + rows_.size() || fetchNext()) {
        ++current_;
    } else {
        // current_ stays on the last row, so its fields can still be read after the end.
        eof_ = true;
    }
}

bool DataSet::eof() const {
    return eof_;
}

bool DataSet::empty() const {
    // A fetch replaces rows but never leaves none, so while open this tells whether the result had
    // any row, wherever the walk stands.
    return rows_.empty();
}

DataSet::State DataSet::state() const {
    if (!active_) {
        return State::Inactive;
    }
    return editing_ ? State::Edit : State::Browse;
}

const std::vector<ColumnInfo>& DataSet::fields() const {
    requireActive();
    return select_->columns();
}

// Throws on a closed data set through fields(). When several columns share a name, the first one
// is taken.
size_t DataSet::fieldIndex(std::string_view fieldName) const {
    const std::vector<ColumnInfo>& columns = fields();
    for (size_t i = 0; i < columns.size(); ++i) {
        if (sameSqlName(columns[i].name, fieldName)) {
            return i;
        }
    }
    throw DatabaseError::client(name_ + ": Field '" + std::string(fieldName) + "' not found");
}

// During an edit this gives the changed values, and null when there are no rows. The reference
// points into the edit copy or the held rows, so do not keep it across a move, a post or a close.
const SqlValue& DataSet::fieldValue(std::string_view fieldName) const {
    const size_t index = fieldIndex(fieldName);
    if (editing_) {
        return editRow_[index];
    }
    return rows_.empty() ? nullValue() : currentRow()[index];
}

std::string DataSet::fieldAsText(std::string_view fieldName) const {
    return fieldValue(fieldName).asText();
}

// The row holds only the blob's id; the content is read from the server on each call. A null field
// and an empty blob both give an empty string.
std::string DataSet::blobField(std::string_view fieldName) {
    const SqlValue& value = fieldValue(fieldName);
    if (value.isNull) {
        return {};
    }
    return readBlob(connection(), transaction(), value.blobId());
}

void DataSet::edit() {
    requireActive();
    // A second call keeps the changes made so far instead of copying the row again.
    if (editing_) {
        return;
    }
    requireRow();
    // The statement is absent when no modify SQL is set and unprepared when the user lacks the
    // rights for it.
    if (!modify_ || !modify_->prepared()) {
        throw DatabaseError::client(name_ + ": Cannot update this dataset");
    }
    // A copy, so that cancel only has to drop it and the OLD_ parameters can still read the values
    // from before the edit.
    editRow_ = currentRow();
    editing_ = true;
}

void DataSet::setFieldValue(std::string_view fieldName, const SqlValue& value) {
    const size_t index = fieldIndex(fieldName);
    if (!editing_) {
        throw DatabaseError::client(name_ + ": Dataset not in edit or insert mode");
    }
    editRow_[index] = value;
}

void DataSet::setFieldText(std::string_view fieldName, const std::string& text) {
    setFieldValue(fieldName, SqlValue::text(text));
}

// OLD_ID takes the ID of the untouched row and ID the one in the edit copy, so an update can
// change a key and still find its row. A parameter that matches no column is set to null, which
// also clears a value from an earlier call.
void DataSet::bindRowParameters(SqlStatement& statement) {
    const std::vector<ColumnInfo>& columns = select_->columns();
    for (const std::string& parameter : statement.parameterNames()) {
        const bool old = parameter.rfind("OLD_", 0) == 0;
        const std::string column = old ? parameter.substr(4) : parameter;
        SqlValue value;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (sameSqlName(columns[i].name, column)) {
                value = old ? currentRow()[i] : editRow_[i];
                break;
            }
        }
        statement.setParameter(parameter, value);
    }
}

void DataSet::post() {
    requireActive();
    if (!editing_) {
        return;
    }
    try {
        bindRowParameters(*modify_);
        modify_->execute();
        // A key that is not unique would let one row's values overwrite another's.
        if (const std::int64_t changed = modify_->rowsChanged(); changed > 1) {
            throw DatabaseError::client(texts::updateChangedRows(name_, changed));
        }
        // The parameters come from the edit copy, so a row whose key was changed is found under
        // its new key. When the refresh finds nothing, the posted values stand.
        if (refreshAfterPost_) {
            bindRowParameters(*refresh_);
            refresh_->execute();
            if (refresh_->fetch()) {
                copyColumns(*refresh_, editRow_);
            }
            refresh_->close();
        }
    } catch (...) {
        // A change that could not be written is dropped, so that no later move
        // writes it behind the caller's back.
        cancel();
        throw;
    }
    // The row is replaced only after every server call has succeeded.
    currentRow() = std::move(editRow_);
    editRow_.clear();
    // Cleared before afterPost, so that a handler that moves the data set does not post the same
    // edit again.
    editing_ = false;
    if (afterPost) {
        afterPost(*this);
    }
}

// Matches by name, so the two statements may list their columns in different orders. Columns that
// were not read keep their values, and all columns of the same name are filled, as the inner loop
// does not stop at the first.
void DataSet::copyColumns(const SqlStatement& from, std::vector<SqlValue>& into) const {
    const std::vector<ColumnInfo>& columns = select_->columns();
    const std::vector<ColumnInfo>& read = from.columns();
    for (size_t r = 0; r < read.size(); ++r) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (sameSqlName(columns[i].name, read[r].name)) {
                into[i] = from.value(r);
            }
        }
    }
}

// Reads the current row again by its own values and returns false, leaving the held row as it was,
// when the server no longer finds it. With a lock, the server keeps the row locked until the
// transaction ends.
bool DataSet::refreshCurrentRow(bool withLock) {
    requireActive();
    requireRow();
    // At the end current_ still points at the last row, so eof_ is tested as well to keep that row
    // from being refreshed by mistake.
    if (editing_ || eof_) {
        throw DatabaseError::client(name_ + ": Cannot refresh the current row now");
    }
    if (refreshSql_.empty()) {
        throw DatabaseError::client(name_ + ": Cannot refresh this dataset");
    }
    // Two statements, so that switching between locked and plain refreshes does not rebuild
    // either. The reference makes a new one land in its member.
    std::unique_ptr<SqlStatement>& statement = withLock ? lockedRefresh_ : refresh_;
    // The line break keeps a line comment at the end of the refresh text from swallowing the
    // clause.
    const std::string sql = withLock ? refreshSql_ + "\nwith lock" : refreshSql_;
    if (!statement || statement->text() != sql) {
        statement = std::make_unique<SqlStatement>(connection(), transaction());
        statement->setText(sql);
    }
    const std::vector<ColumnInfo>& columns = select_->columns();
    // No edit is pending here, so values come from the held row. Names are compared whole: the
    // OLD_ prefix has no special meaning as it has in bindRowParameters.
    for (const std::string& parameter : statement->parameterNames()) {
        SqlValue value;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (sameSqlName(columns[i].name, parameter)) {
                value = currentRow()[i];
                break;
            }
        }
        statement->setParameter(parameter, value);
    }
    statement->execute();
    const bool found = statement->fetch();
    if (found) {
        copyColumns(*statement, currentRow());
    }
    statement->close();
    return found;
}

// The held row needs no repair, since the setters write only to the edit copy.
void DataSet::cancel() noexcept {
    editing_ = false;
    editRow_.clear();
}

}  // namespace db
