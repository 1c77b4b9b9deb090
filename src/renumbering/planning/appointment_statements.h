#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace db {
class Connection;
class SqlStatement;
class Transaction;
}  // namespace db

namespace renumbering {

// One prepared statement per appointment table that sets BADGE to a new code on the
// rows given by record key, each only while it still holds the old code. Updating by
// key touches only the rows a record owns, without scanning the table.
class AppointmentStatements {
public:
    // Bytes of record keys sent in one execution; a record with more rows than fit is
    // sent in several executions of the same statement, before the one commit.
    static constexpr std::size_t kKeysBytes = 32000;
    // The longest old code the statement takes.
    static constexpr std::size_t kOldCodeLength = 8000;

    AppointmentStatements(db::Connection& connection, db::Transaction& transaction);
    ~AppointmentStatements();

    // The statement text for a table and a key length (for reading and tests).
    static std::string updateByKeysSql(const std::string& table, std::size_t keyLength);
    // Its loop over the keys in :KEYS, keyLength bytes each (I counts from 1), with
    // afterEach run after each key's update; for a block that makes the same change.
    static std::string updateLoopSql(const std::string& table, std::size_t keyLength,
                                     const std::string& afterEach);

    // keys: the record keys end to end, keyLength bytes each. Nothing is sent for
    // an empty list.
    void update(const std::string& table, std::size_t keyLength, std::string_view keys,
                const std::string& oldCode, const std::string& newCode);

private:
    db::SqlStatement& statementFor(const std::string& table, std::size_t keyLength);

    db::Connection& connection_;
    db::Transaction& transaction_;
    std::map<std::string, std::unique_ptr<db::SqlStatement>> statements_;
};

}  // namespace renumbering
