/*
 * Runs one SQL statement through the client library's dsql calls. setText turns the text into
 * preparedSql_ and, with named parameters, one name per marker; prepare gets a handle and
 * describes the output and input areas; execute binds parameterValues_ into the input area, and
 * fetch fills the output area that value and row copy from. handle_ and cursorOpen_ record how far
 * the statement has come, and unprepare takes it back to the start from any point. A closing
 * connection unprepares the statement, while an ending transaction only closes its cursor.
 */
#include "database/sql_statement.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

#include "database/blob.h"
#include "database/database_error.h"
#include "database/info_reply.h"
#include "database/named_parameters.h"
#include "database/sql_descriptor_area.h"
#include "database/sql_names.h"

namespace db {

namespace {

// The lowest bit of sqltype is the nullable flag and the rest is the type: 449 gives type 448
// (SQL_VARYING) and nullable true. The names are copied by their length fields, not up to a
// terminating zero.
ColumnInfo describe(const XSQLVAR& var) {
    ColumnInfo info;
    info.name.assign(var.aliasname, static_cast<size_t>(var.aliasname_length));
    info.relation.assign(var.relname, static_cast<size_t>(var.relname_length));
    info.field.assign(var.sqlname, static_cast<size_t>(var.sqlname_length));
    info.type = static_cast<short>(var.sqltype & ~1);
    info.scale = var.sqlscale;
    info.subType = var.sqlsubtype;
    info.length = var.sqllen;
    info.nullable = (var.sqltype & 1) != 0;
    return info;
}

// Describes into an area, and again into a larger one when it did not fit.
template <typename Describe>
void describeInto(SqlDescriptorArea& area, Describe describeCall) {
    // The client sets sqld to the number of variables even when they do not fit. With 8 slots and
    // 12 variables, the area is replaced by an empty one of 12, so the call has to be made again
    // to fill it. Buffers come last because their sizes are taken from the final description.
    describeCall(area.get());
    if (area.tooSmall()) {
        area.allocate(area.described());
        describeCall(area.get());
    }
    area.allocateBuffers();
}

// Lengths are cast to short in bindParameters; one byte more, 32768, would turn into -32768 there.
constexpr size_t kMaxParameterBytes = std::numeric_limits<short>::max();

}  // namespace

SqlStatement::SqlStatement(Connection& connection, Transaction& transaction)
    : AttachedStatement(connection, transaction) {}

SqlStatement::~SqlStatement() {
    unprepare();
}

void SqlStatement::setText(std::string text) {
    // The handle belongs to the old text, so it is freed before the text changes. Parameter values
    // are dropped too, and must be set again after every setText.
    unprepare();
    text_ = std::move(text);
    markerNames_.clear();
    parameterValues_.clear();
    if (namedParameters_) {
        ParsedStatement parsed = parseNamedParameters(text_);
        preparedSql_ = std::move(parsed.sql);
        markerNames_ = std::move(parsed.parameterNames);
        // One NULL per marker, so a name used twice in the text has two entries, and a parameter
        // left unset is sent as NULL.
        parameterValues_.assign(markerNames_.size(), SqlValue::null());
    } else {
        preparedSql_ = text_;
    }
}

void SqlStatement::setNamedParameters(bool on) {
    namedParameters_ = on;
    // The text is parsed again under the new mode, which also unprepares the statement and clears
    // the values set so far.
    setText(text_);
}

void SqlStatement::requireReady() const {
    connection().requireOpen();
    if (!transaction().active()) {
        throw DatabaseError::client(client_error::kTransactionInactive);
    }
}

void SqlStatement::prepare() {
    requireReady();
    unprepare();
    const ClientApi& api = connection().api();
    const auto dialect = static_cast<unsigned short>(connection().dialectInUse());
    ISC_STATUS_ARRAY status{};
    isc_stmt_handle handle = 0;
    api.dsql_allocate_statement(status, connection().handle(), &handle);
    connection().check(status, Connection::Call::MayLoseConnection);
    // Taken over only after the check, so a failed allocation leaves handle_ at 0 and unprepare
    // has nothing to free.
    handle_ = handle;
    try {
        output_ = std::make_unique<SqlDescriptorArea>(8);
        api.dsql_prepare(status, transaction().handle(), &handle_, 0, preparedSql_.c_str(), dialect,
                         output_->get());
        connection().check(status, Connection::Call::MayLoseConnection);
        // Eight columns fit without a second call. For more, dsql_describe repeats only the
        // description, as the statement itself is already prepared.
        if (output_->tooSmall()) {
            output_->allocate(output_->described());
            api.dsql_describe(status, &handle_, dialect, output_->get());
            connection().check(status, Connection::Call::MayLoseConnection);
        }
        output_->allocateBuffers();
        input_ = std::make_unique<SqlDescriptorArea>(8);
        describeInto(*input_, [&](XSQLDA* area) {
            api.dsql_describe_bind(status, &handle_, dialect, area);
            connection().check(status, Connection::Call::MayLoseConnection);
        });

        const char items[] = {isc_info_sql_stmt_type};
        std::array<char, 16> reply{};
        api.dsql_sql_info(status, &handle_, sizeof items, items, reply.size(), reply.data());
        connection().check(status, Connection::Call::MayLoseConnection);
        statementType_ = 0;
        // The reply is the item code, a two-byte length and then the number: with a length of 4,
        // bytes 3 to 6 hold the statement type. Any other first byte leaves the type at 0.
        if (reply[0] == isc_info_sql_stmt_type) {
            const auto length = static_cast<short>(api.vax_integer(reply.data() + 1, 2));
            statementType_ = static_cast<int>(api.vax_integer(reply.data() + 3, length));
        }
    } catch (...) {
        // Frees the handle and both areas, so a failure at any step does not leave a half-prepared
        // statement behind.
        unprepare();
        throw;
    }
    columns_.clear();
    for (short i = 0; i < output_->described(); ++i) {
        columns_.push_back(describe(output_->var(static_cast<size_t>(i))));
    }
    // Values set by index before prepare are kept: with two set and three markers described, the
    // third becomes NULL; with four set, the last is cut off. Named values already have one entry
    // per marker.
    if (!namedParameters_) {
        parameterValues_.resize(static_cast<size_t>(input_->described()), SqlValue::null());
    }
}

void SqlStatement::unprepare() noexcept {
    // Without a connection the handle is only forgotten, not freed by a call. The status is not
    // checked, as this also runs in the destructor and in prepare's error path, where a second
    // exception must not arise. Parameter values stay, so the statement can be prepared again with
    // them.
    if (handle_ != 0 && connection().connected()) {
        ISC_STATUS_ARRAY status{};
        connection().api().dsql_free_statement(status, &handle_, DSQL_drop);
    }
    handle_ = 0;
    cursorOpen_ = false;
    statementType_ = 0;
    input_.reset();
    output_.reset();
    columns_.clear();
}

// Names come in the order of their first use: markers A, B, A give A, B.
std::vector<std::string> SqlStatement::parameterNames() const {
    std::vector<std::string> names;
    for (const std::string& name : markerNames_) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// Gives positions, not names: for markers A, B, A the name "a" yields 0 and 2, as letter case is
// ignored.
std::vector<size_t> SqlStatement::markersNamed(std::string_view name) const {
    std::vector<size_t> markers;
    for (size_t i = 0; i < markerNames_.size(); ++i) {
        if (sameSqlName(markerNames_[i], name)) {
            markers.push_back(i);
        }
    }
    return markers;
}

void SqlStatement::setParameter(std::string_view name, const SqlValue& value) {
    const std::vector<size_t> markers = markersNamed(name);
    if (markers.empty()) {
        throw DatabaseError::client("Parameter " + upperSqlName(name) + " not found");
    }
    // One named value may stand at several markers, and each gets its own copy.
    for (size_t marker : markers) {
        parameterValues_[marker] = value;
    }
}

void SqlStatement::setParameter(size_t index, const SqlValue& value) {
    if (index >= parameterValues_.size()) {
        if (namedParameters_) {
            throw DatabaseError::client("Parameter index out of range");
        }
        // Without named parameters the number of markers is unknown until prepare, so the list
        // grows as needed; skipped positions are NULL.
        parameterValues_.resize(index + 1, SqlValue::null());
    }
    parameterValues_[index] = value;
}

// Needs a prepared statement, since it writes into the input area. It overwrites the described
// types, lengths and buffers at each execution, so nothing of an earlier value's size carries over
// to the next non-null one.
void SqlStatement::bindParameters() {
    const auto count = static_cast<size_t>(input_->described());
    if (parameterValues_.size() < count) {
        parameterValues_.resize(count, SqlValue::null());
    }
    for (size_t i = 0; i < count; ++i) {
        XSQLVAR& var = input_->var(i);
        const SqlValue& value = parameterValues_[i];
        if (value.isNull) {
            // The nullable bit tells the client to look at the indicator, where -1 means NULL. The
            // type and buffer stay as they were.
            var.sqltype = static_cast<short>(var.sqltype | 1);
            *var.sqlind = -1;
            continue;
        }
        // A parameter's length is a signed 16-bit field (and a VARCHAR's data starts
        // with one): up to 32767 bytes, a CHAR(32767) in full; longer cannot be sent.
        if (value.bytes.size() > kMaxParameterBytes) {
            throw DatabaseError::client(
                "Parameter value too long: " + std::to_string(value.bytes.size()) + " bytes");
        }
        // The value goes with its own type; the server converts where the column's
        // type differs, exactly as it would for a literal.
        *var.sqlind = 0;
        var.sqltype = static_cast<short>(value.type | 1);
        var.sqlscale = value.scale;
        var.sqlsubtype = value.subType;
        if (value.type == SQL_VARYING) {
            // sqllen counts the text alone, while the buffer also holds the two-byte length in
            // front: "abc" gives sqllen 3 and a buffer of 5 bytes.
            var.sqllen = static_cast<short>(value.bytes.size());
            char* data = input_->buffer(i, value.bytes.size() + sizeof(short));
            const auto length = static_cast<short>(value.bytes.size());
            std::memcpy(data, &length, sizeof length);
            std::copy(value.bytes.begin(), value.bytes.end(), data + sizeof length);
        } else {
            var.sqllen = static_cast<short>(value.bytes.size());
            // At least one byte, so that sqldata points at real storage for an empty value too.
            char* data = input_->buffer(i, std::max<size_t>(value.bytes.size(), 1));
            std::copy(value.bytes.begin(), value.bytes.end(), data);
        }
    }
}

void SqlStatement::execute() {
    requireReady();
    if (!prepared()) {
        prepare();
    }
    // The previous result must be closed before the same handle is executed again.
    if (cursorOpen_) {
        close();
    }
    bindParameters();
    const ClientApi& api = connection().api();
    const auto dialect = static_cast<unsigned short>(connection().dialectInUse());
    ISC_STATUS_ARRAY status{};
    XSQLDA* in = input_->described() > 0 ? input_->get() : nullptr;
    // A procedure with output returns its single row from the execute call itself, straight into
    // the output buffers. No cursor opens, so the row is read with value or row, and fetch returns
    // false.
    const bool singletonOutput =
        statementType_ == isc_info_sql_stmt_exec_procedure && output_->described() > 0;
    api.dsql_execute2(status, transaction().handle(), &handle_, dialect, in,
                      singletonOutput ? output_->get() : nullptr);
    connection().check(status, Connection::Call::MayLoseConnection);
    cursorOpen_ = isSelect() || statementType_ == isc_info_sql_stmt_select_for_upd;
}

bool SqlStatement::fetch() {
    if (!cursorOpen_) {
        return false;
    }
    connection().requireOpen();
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = connection().api().dsql_fetch(
        status, &handle_, static_cast<unsigned short>(connection().dialectInUse()), output_->get());
    // 100 is the client's code for no more rows, not an error. The cursor still counts as open
    // until close, so a later execute closes it first.
    if (result == 100) {
        return false;
    }
    connection().check(status, Connection::Call::MayLoseConnection);
    return true;
}

void SqlStatement::close() {
    if (!cursorOpen_) {
        return;
    }
    // Cleared before the call, so that a failing close is not tried again and the statement does
    // not appear open afterwards.
    cursorOpen_ = false;
    if (!connection().connected()) {
        return;
    }
    ISC_STATUS_ARRAY status{};
    connection().api().dsql_free_statement(status, &handle_, DSQL_close);
    connection().check(status, Connection::Call::MayLoseConnection);
}

std::int64_t SqlStatement::rowsChanged() {
    requireReady();
    if (!prepared()) {
        return 0;
    }
    const char items[] = {isc_info_sql_records, isc_info_end};
    std::array<char, 64> reply{};
    ISC_STATUS_ARRAY status{};
    connection().api().dsql_sql_info(status, &handle_, sizeof items, items, reply.size(),
                                     reply.data());
    connection().check(status, Connection::Call::MayLoseConnection);
    const auto records = findInfoItem({reply.data(), reply.size()}, isc_info_sql_records);
    if (!records) {
        return 0;
    }
    // Inside: update, delete, select and insert counts, each as a cluster.
    std::int64_t changed = 0;
    for (const int item :
         {isc_info_req_update_count, isc_info_req_delete_count, isc_info_req_insert_count}) {
        // The counts are nested inside the records item, so its content is searched as a reply of
        // its own, ended by its own end mark. Updates of 2, deletes of 0 and inserts of 3 add up
        // to 5; the select count is left out, as reading rows changes none.
        std::string inner(*records);
        inner += static_cast<char>(isc_info_end);
        if (const auto count = findInfoItem(inner, static_cast<char>(item))) {
            changed += littleEndianInteger(*count);
        }
    }
    return changed;
}

void SqlStatement::connectionClosing() noexcept {
    // Failures are ignored here: the connection is going away anyway.
    unprepare();
}

void SqlStatement::transactionEnding() noexcept {
    try {
        close();
    } catch (...) {
        // The transaction ends; a result that cannot be closed is gone with it.
    }
}

// Needs a prepared statement and a column below the described count; neither is checked. The bytes
// are copied, so the result survives the next fetch, which overwrites the buffers. A NULL keeps
// its type and length but has no bytes.
SqlValue SqlStatement::value(size_t column) const {
    const XSQLVAR& var = output_->var(column);
    SqlValue value;
    value.type = static_cast<short>(var.sqltype & ~1);
    value.scale = var.sqlscale;
    value.subType = var.sqlsubtype;
    value.length = var.sqllen;
    value.isNull = (var.sqltype & 1) != 0 && *var.sqlind == -1;
    if (value.isNull) {
        return value;
    }
    if (value.type == SQL_VARYING) {
        // The first two bytes hold the actual length, which may be shorter than sqllen. Other
        // types are copied at their full sqllen, so a CHAR keeps its padding blanks.
        short length = 0;
        std::memcpy(&length, var.sqldata, sizeof length);
        value.bytes.assign(var.sqldata + sizeof length, static_cast<size_t>(length));
    } else {
        value.bytes.assign(var.sqldata, static_cast<size_t>(var.sqllen));
    }
    return value;
}

std::vector<SqlValue> SqlStatement::row() const {
    std::vector<SqlValue> values;
    values.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        values.push_back(value(i));
    }
    return values;
}

std::string SqlStatement::readBlob(const ISC_QUAD& id) {
    return db::readBlob(connection(), transaction(), id);
}

}  // namespace db
