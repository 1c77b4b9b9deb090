#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// Parameter lines that tests give their connections.
std::vector<std::string> testCredentials();
inline constexpr const char* kTestUser = "SYSDBA";
inline constexpr const char* kTestPassword = "masterkey";

// Runs an isql-fb script on the embedded engine (or on a server, when the script's
// database names are host:path); throws std::runtime_error with isql's output when
// it fails. Returns what isql printed.
std::string runIsql(const std::string& script);

// Creates a database file of the given dialect and runs the DDL/DML in it, then
// commits. The engine has let go of the file when this returns.
std::filesystem::path createDatabase(const std::filesystem::path& file, const std::string& sql,
                                     int dialect = 3);

// Runs SQL (DDL or DML, committed) in an existing database.
void executeSql(const std::string& database, const std::string& sql, int dialect = 3);

}  // namespace testing_support
