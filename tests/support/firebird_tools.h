#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// What tests and the benchmark use to make and reach Firebird databases: the test
// credentials, isql-fb and gfix, quoting. No GoogleTest here.

// Parameter lines that tests give their connections.
std::vector<std::string> testCredentials();
inline constexpr const char* kTestUser = "SYSDBA";
inline constexpr const char* kTestPassword = "masterkey";

// Runs an isql-fb script on the embedded engine (or on a server, when the script's
// database names are host:path); throws std::runtime_error with isql's output when
// it fails. Returns what isql printed. The "NAME=value" entries of environment are
// set for the isql process only.
std::string runIsql(const std::string& script, const std::vector<std::string>& environment = {});

// This process's environment with the "NAME=value" entries added or replacing those
// of the same name, for a child process.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries);

// text as an SQL string literal: in single quotes, with single quotes doubled.
std::string sqlLiteral(const std::string& text);

// isql's CONNECT statement for the database as the test user. isql reads that name
// itself and knows no doubled quotes, so sqlLiteral does not serve there.
std::string isqlConnect(const std::string& database);

// Creates a database file of the given dialect and runs the DDL/DML in it, then
// commits. The engine has let go of the file when this returns.
std::filesystem::path createDatabase(const std::filesystem::path& file, const std::string& sql,
                                     int dialect = 3);

// Runs SQL (DDL or DML, committed) in an existing database.
void executeSql(const std::string& database, const std::string& sql, int dialect = 3);

// Restores a gbak backup into a new database file, on the embedded engine. Throws
// std::runtime_error with gbak's output when it fails.
void restoreBackup(const std::filesystem::path& backup, const std::filesystem::path& database);

// Sets a database file's forced writes with gfix, on the embedded engine; nothing may
// be attached to the file meanwhile. Throws std::runtime_error with gfix's output
// when it fails.
void setForcedWrites(const std::filesystem::path& file, bool on);

}  // namespace testing_support
