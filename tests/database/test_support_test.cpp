// The helpers that the other tests build their databases and servers with.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/row_holder.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing::HasSubstr;
using testing_support::RowHolder;
using testing_support::TempDir;
using testing_support::TestServer;

// The first column of the first row that the query returns, read back through isql.
std::string selectValue(const std::string& database, const std::string& query) {
    // The connect statement goes ahead of the query, so `database` may be a file path or a
    // server's url; the tests below pass both. Each call is a separate isql session and so sees
    // only what others have committed.
    const std::string output = testing_support::runIsql(
        "SET LIST ON;\n" + testing_support::isqlConnect(database) + query + ";\n");
    // SET LIST ON prints "COLUMN_NAME   value", one line per column.
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // For a line such as "COUNT   0", nameEnd is 5 and the value starts at the "0". A line
        // with no space at all, such as an empty one, cannot hold a name and a value.
        const auto nameEnd = line.find(' ');
        if (nameEnd == std::string::npos) {
            continue;
        }
        // Trimming both ends drops the column padding but keeps spaces inside the value. If only
        // blanks follow the name, valueStart is npos and the search goes on with the next line.
        const auto valueStart = line.find_first_not_of(' ', nameEnd);
        const auto valueEnd = line.find_last_not_of(' ');
        if (valueStart != std::string::npos) {
            return line.substr(valueStart, valueEnd - valueStart + 1);
        }
    }
    // The whole output goes into the message, so a failing test shows what isql said instead of a
    // value.
    throw std::runtime_error("no value in isql output:\n" + output);
}

// An unset variable gives nullopt, which differs from one set to an empty text. The value is
// copied, so a later change to the environment cannot alter what was saved.
std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

// The parameter is the SQL dialect, passed to createDatabase and then compared with what the
// database itself reports.
class CreateDatabaseDialect : public testing::TestWithParam<int> {};

TEST_P(CreateDatabaseDialect, YieldsTheDialectAskedFor) {
    const TempDir dir;
    const auto file = testing_support::createDatabase(dir.file("dialect.fdb"),
                                                      "CREATE TABLE T (N INTEGER);", GetParam());
    EXPECT_EQ(selectValue(file.string(), "SELECT MON$SQL_DIALECT FROM MON$DATABASE"),
              std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dialects, CreateDatabaseDialect, testing::Values(1, 3));

TEST(FirebirdTools, ExecuteSqlCommitsWhatCanBeReadBack) {
    const TempDir dir;
    // A quote in the path and in the data checks that both are quoted for SQL.
    const auto file = testing_support::createDatabase(
        dir.file("it's.fdb"), "CREATE TABLE T (N INTEGER, S VARCHAR(20) CHARACTER SET WIN1252);");
    testing_support::executeSql(file.string(), "INSERT INTO T VALUES (7, 'O''Brien');");
    // The doubled quote in the insert is SQL escaping for one quote, so the value reads back with
    // a single one.
    EXPECT_EQ(selectValue(file.string(), "SELECT S FROM T WHERE N = 7"), "O'Brien");
}

TEST(FirebirdTools, AFailingStatementThrowsAndStopsTheScript) {
    const TempDir dir;
    const auto file =
        testing_support::createDatabase(dir.file("fail.fdb"), "CREATE TABLE T (N INTEGER);");
    try {
        // The second statement names a table that does not exist. The third would add the row N =
        // 2, whose absence is checked below to show that the script went no further.
        testing_support::executeSql(file.string(),
                                    "INSERT INTO T VALUES (1);\n"
                                    "INSERT INTO NO_SUCH_TABLE VALUES (1);\n"
                                    "INSERT INTO T VALUES (2);");
        FAIL() << "executeSql did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("NO_SUCH_TABLE"));
    }
    EXPECT_EQ(selectValue(file.string(), "SELECT COUNT(*) FROM T WHERE N = 2"), "0");
}

TEST(FirebirdTools, SetForcedWritesIsWhatTheDatabaseReports) {
    const TempDir dir;
    const auto file = testing_support::createDatabase(dir.file("writes.fdb"), "");
    // Off, on, off makes the setting change in both directions whichever value a new database
    // starts with.
    for (const bool on : {false, true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        testing_support::setForcedWrites(file, on);
        EXPECT_EQ(selectValue(file.string(), "SELECT MON$FORCED_WRITES FROM MON$DATABASE"),
                  on ? "1" : "0");
    }
}

TEST(RowHolderTest, HoldsTheRowAndKeepsTheChangeOnlyWhenCommitted) {
    const TempDir dir;
    const auto file =
        testing_support::createDatabase(dir.file("held.fdb"),
                                        "CREATE TABLE T (ID INTEGER, S VARCHAR(10));\n"
                                        "INSERT INTO T VALUES (1, 'free');");
    const std::string database = file.string();
    // `end` is how the holder lets go of the row, and `kept` is the value another client must read
    // afterwards.
    struct Case {
        const char* name;
        std::function<void(RowHolder&)> end;  // nothing: the holder is destroyed
        const char* kept;
    };
    const Case cases[] = {
        {"released", [](RowHolder& holder) { holder.release(); }, "free"},
        {"destroyed", nullptr, "free"},
        {"committed", [](RowHolder& holder) { holder.commit(); }, "held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs the committed value to be 'free' again, so that a 'held' left by an
        // earlier round cannot pass for this one's result. The update also needs the row to be no
        // longer held.
        testing_support::executeSql(database, "UPDATE T SET S = 'free';");
        {
            // The inner scope ends before the final query, so the "destroyed" case has its holder
            // gone by then.
            RowHolder holder(database, "UPDATE T SET S = 'held' WHERE ID = 1");
            EXPECT_TRUE(holder.holding());
            // stoll throws when the text does not start with a number, so this also checks that
            // the transaction number is numeric.
            EXPECT_GT(std::stoll(holder.transactionNumber()), 0);
            // Another client's update of the row meets the lock conflict.
            auto other = testing_support::makeConnection(database);
            // Connecting here, outside the checked call, keeps a failed connection from being
            // mistaken for the lock conflict.
            other->setConnected(true);
            EXPECT_THAT([&] { testing_support::queryRows(*other, "UPDATE T SET S = 'x'"); },
                        testing::ThrowsMessage<std::exception>(HasSubstr("concurrent")));
            // An empty std::function tests as false, which leaves the "destroyed" case to the end
            // of the scope.
            if (c.end) {
                c.end(holder);
                EXPECT_FALSE(holder.holding());
            }
        }
        EXPECT_EQ(testing_support::queryRows(database, "SELECT S FROM T"),
                  std::vector<std::string>{c.kept});
    }
}

TEST(TestServerTest, ServesItsDatabasesUntilKilled) {
    // Both variables are read before any server starts, so the comparison below would show a
    // change made by starting one.
    const auto firebirdBefore = environmentValue("FIREBIRD");
    const auto lockBefore = environmentValue("FIREBIRD_LOCK");

    TestServer first;
    TestServer second;
    EXPECT_NE(first.port(), second.port());
    // The test process keeps its own embedded setup.
    EXPECT_EQ(environmentValue("FIREBIRD"), firebirdBefore);
    EXPECT_EQ(environmentValue("FIREBIRD_LOCK"), lockBefore);

    const std::string table =
        "CREATE TABLE T (S VARCHAR(10) CHARACTER SET WIN1252);\n"
        "INSERT INTO T VALUES ('one');";
    // The same file name and the same table on both servers: the update on the second must not
    // show on the first, which proves that they serve separate files.
    const auto firstFile = first.createDatabase("served.fdb", table);
    const auto secondFile = second.createDatabase("served.fdb", table);
    EXPECT_EQ(firstFile.parent_path(), first.dataDir());
    EXPECT_TRUE(std::filesystem::exists(firstFile));
    second.executeSql(secondFile, "UPDATE T SET S = 'two';");
    EXPECT_EQ(selectValue(first.url(firstFile), "SELECT S FROM T"), "one");
    EXPECT_EQ(selectValue(second.url(secondFile), "SELECT S FROM T"), "two");

    // With a server that was not running, the checks after the kill would prove nothing, so the
    // test ends here in that case.
    ASSERT_TRUE(first.running());
    first.kill();
    EXPECT_FALSE(first.running());
    try {
        // The value is of no interest; the query must throw because nothing listens at the first
        // server's address any more.
        selectValue(first.url(firstFile), "SELECT S FROM T");
        FAIL() << "a killed server still answered";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("Unable to complete network request"));
    }
    // Killing one server must leave the other one serving its data.
    EXPECT_EQ(selectValue(second.url(secondFile), "SELECT S FROM T"), "two");
}

}  // namespace
