/*
 * Leaves a tab-separated mark (time, host, user) in a session variable of a database attachment,
 * and finds such a mark on other attachments. ConversionMark writes the variable when constructed
 * and sets it to NULL when destroyed, both through the caller's transaction. markedConversion
 * looks from another connection: it reads the monitoring tables in a short transaction, splits the
 * mark back into its fields, and markedConversionText turns the result into operator text. Writer
 * and reader share only the variable's name, the separator and the field order, so these must
 * change together.
 */
#include "renumbering/records/conversion_marker.h"

#include <ctime>

#include "database/database_error.h"
#include "database/sql_statement.h"
#include "database/sql_value.h"
#include "database/transaction.h"
#include "platform/local_time.h"
#include "platform/workstation.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// Written into the statement text by setMark and passed as a parameter by markedConversion; the
// two must match for a mark to be found.
constexpr const char* kVariable = "PROJECT1_CONVERSION";
// Between the fields of the mark; names of hosts and users carry no tab.
constexpr char kSeparator = '\t';

std::string nowText() {
    const std::tm local = platform::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A tab inside a host or user name would shift the fields after it, so each becomes a blank and
// the mark keeps exactly three fields.
std::string withoutTabs(std::string text) {
    for (char& c : text) {
        c = c == kSeparator ? ' ' : c;
    }
    return text;
}

// Sets the variable, or removes it with NULL.
void setMark(db::Connection& connection, db::Transaction& transaction, const db::SqlValue& value) {
    db::SqlStatement statement(connection, transaction);
    statement.setNamedParameters(false);
    statement.setText(std::string("select rdb$set_context('USER_SESSION', '") + kVariable +
                      "', cast(? as varchar(255))) from RDB$DATABASE");
    statement.setParameter(std::size_t{0}, value);
    statement.execute();
    // The server evaluates the select as its row is fetched, so the variable is set here;
    // RDB$DATABASE holds one row, so it is set once.
    statement.fetch();
    statement.close();
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The field at index of a mark, its fields split at the separator; "" when missing.
std::string field(const std::string& text, std::size_t index) {
    // Each round moves start just past the next separator. For a, tab, bc, tab, d and index 1,
    // start goes from 0 to 2, the next tab is at 4, and the two characters between are returned.
    // The last field has no separator after it and runs to the end.
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        start = text.find(kSeparator, start);
        if (start == std::string::npos) {
            return {};
        }
        ++start;
    }
    const std::size_t end = text.find(kSeparator, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

ConversionMark::ConversionMark(db::Connection& connection, db::Transaction& transaction)
    : connection_(connection), transaction_(transaction) {
    if (!connection_.connected() || !transaction_.active()) {
        return;
    }
    try {
        setMark(connection_, transaction_,
                db::SqlValue::text(nowText() + kSeparator + withoutTabs(platform::hostName()) +
                                   kSeparator + withoutTabs(platform::userName())));
        // Set only once the statement went through, so the destructor takes back nothing that was
        // not written.
        marked_ = true;
    } catch (const db::DatabaseError&) {
        // A server without the function, or a connection gone: no mark.
    }
}

ConversionMark::~ConversionMark() {
    if (!marked_ || !connection_.connected() || !transaction_.active()) {
        return;
    }
    // An exception leaving a destructor would end the program, so everything is swallowed here,
    // not only database errors.
    try {
        setMark(connection_, transaction_, db::SqlValue::null());
    } catch (...) {
        // The mark goes with the attachment anyway.
    }
}

std::optional<MarkedConversion> markedConversion(db::Connection& connection) {
    if (!connection.connected()) {
        return std::nullopt;
    }
    try {
        // A transaction of its own: the monitoring snapshot is frozen for its life.
        db::Transaction transaction(connection, db::Transaction::Access::ReadOnly);
        transaction.start();
        db::SqlStatement select(connection, transaction);
        select.setNamedParameters(false);
        // The join leaves out variables of transaction level, which have no attachment id, and the
        // last condition leaves out this connection's own mark. The order makes the choice
        // repeatable: with several marked attachments, the lowest id is reported.
        select.setText(
            "select a.MON$ATTACHMENT_ID, v.MON$VARIABLE_VALUE, a.MON$REMOTE_ADDRESS, a.MON$USER "
            "from MON$CONTEXT_VARIABLES v join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = "
            "v.MON$ATTACHMENT_ID where v.MON$VARIABLE_NAME = ? and v.MON$ATTACHMENT_ID <> "
            "CURRENT_CONNECTION order by a.MON$ATTACHMENT_ID");
        select.setParameter(std::size_t{0}, db::SqlValue::text(kVariable));
        select.execute();
        std::optional<MarkedConversion> found;
        if (select.fetch()) {
            // The field numbers follow the order in which the ConversionMark constructor joins
            // them: time, host, user. A mark with fewer fields gives "" for the rest.
            const std::string mark = select.value(1).asText();
            found = MarkedConversion{std::stoll(select.value(0).asText()),
                                     field(mark, 0),
                                     field(mark, 1),
                                     field(mark, 2),
                                     trimmed(select.value(2).asText()),
                                     trimmed(select.value(3).asText())};
        }
        select.close();
        transaction.commit();
        return found;
    } catch (const std::exception&) {
        // Every standard exception ends here, an attachment id that std::stoll cannot read
        // included, so the caller sees the same answer as when no mark exists.
        return std::nullopt;
    }
}

std::string markedConversionText(const MarkedConversion& conversion, const std::string& role) {
    return texts::markedConversion(conversion.since, conversion.hostName, conversion.osUser,
                                   conversion.remoteAddress, conversion.databaseUser,
                                   std::to_string(conversion.attachmentId), role);
}

}  // namespace renumbering
