/*
 * Moves a record's appointments from its old code to its new one by sending the server a block
 * that walks a packed list of record keys. A call to update() gets the table's statement from
 * statementFor(), which builds and keeps it on first use, then executes it once per chunk of keys.
 * The loop text is built apart from the block around it, so that another block can embed the same
 * loop. Nothing here commits: the changes stay pending in the transaction passed in.
 */
#include "renumbering/planning/appointment_statements.h"

#include <algorithm>

#include "database/sql_statement.h"

namespace renumbering {

namespace {

constexpr short kCharsetOctets = 1;

}  // namespace

AppointmentStatements::AppointmentStatements(db::Connection& connection,
                                             db::Transaction& transaction)
    : connection_(connection), transaction_(transaction) {}

AppointmentStatements::~AppointmentStatements() = default;

std::string AppointmentStatements::updateLoopSql(const std::string& table, std::size_t keyLength,
                                                 const std::string& afterEach) {
    const std::string length = std::to_string(keyLength);
    return "  while (I < octet_length(KEYS)) do\n"
           "  begin\n"
           "    update " +
           table +
           " set BADGE = :NEW_CODE\n"
           "      where RDB$DB_KEY = substring(:KEYS from :I for " +
           length + ") and BADGE = :OLD_CODE;\n" + afterEach + "    I = I + " + length +
           ";\n"
           "  end\n";
}

std::string AppointmentStatements::updateByKeysSql(const std::string& table,
                                                   std::size_t keyLength) {
    return "execute block (NEW_CODE varchar(32) = ?, OLD_CODE varchar(" +
           std::to_string(kOldCodeLength) + ") = ?, KEYS varchar(" + std::to_string(kKeysBytes) +
           ") character set OCTETS = ?)\n"
           "as\n"
           "declare I integer = 1;\n"
           "begin\n" +
           updateLoopSql(table, keyLength, "") + "end";
}

db::SqlStatement& AppointmentStatements::statementFor(const std::string& table,
                                                      std::size_t keyLength) {
    // Found by table name alone, while the text carries the key length of the first call: later
    // calls for a table must pass the same length.
    auto& statement = statements_[table];
    if (!statement) {
        statement = std::make_unique<db::SqlStatement>(connection_, transaction_);
        // The block's own ":NAME" references are not parameters of the client's.
        statement->setNamedParameters(false);
        statement->setText(updateByKeysSql(table, keyLength));
    }
    return *statement;
}

void AppointmentStatements::update(const std::string& table, std::size_t keyLength,
                                   std::string_view keys, const std::string& oldCode,
                                   const std::string& newCode) {
    if (keys.empty() || keyLength == 0) {
        return;
    }
    db::SqlStatement& statement = statementFor(table, keyLength);
    // Rounded down to whole keys, so that none is split between two executions: 12-byte keys give
    // 2666 keys, 31992 bytes.
    const std::size_t chunk = kKeysBytes / keyLength * keyLength;
    statement.setParameter(std::size_t{0}, db::SqlValue::text(newCode));
    statement.setParameter(std::size_t{1}, db::SqlValue::text(oldCode));
    for (std::size_t offset = 0; offset < keys.size(); offset += chunk) {
        db::SqlValue keyList = db::SqlValue::text(std::string(keys.substr(offset, chunk)));
        // Record keys are raw bytes; marked as OCTETS, like the KEYS parameter, they are not taken
        // for text in some character set.
        keyList.subType = kCharsetOctets;
        statement.setParameter(std::size_t{2}, keyList);
        statement.execute();
    }
}

}  // namespace renumbering
