// The snapshot counted by the server holds what the snapshot of every row holds, code
// by code: blanks, numbers and a collation that ignores case included.

#include "renumbering/records/appointment_ownership.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/connection.h"
#include "database/transaction.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/temp_dir.h"

namespace {

using renumbering::AppointmentOwnership;

// The tables hold values that grouping on the server could join or split differently from a
// comparison of bytes: trailing blanks and a null in AGT, letter case under UNICODE_CI in AGC,
// scaled numbers in AGN.
TEST(AppointmentOwnership, CountedHoldsTheCodesAndRowsOfEveryRowsSnapshot) {
    // Declared first, so it is destroyed last, after the transaction and the connection that use
    // the file inside it.
    testing_support::TempDir dir;
    const std::string file =
        testing_support::createDatabase(
            dir.file("config.fdb"),
            "create table AGT (ID integer not null primary key, BADGE varchar(10));\n"
            "create table AGC (ID integer not null primary key,"
            " BADGE varchar(6) character set UTF8 collate UNICODE_CI);\n"
            "create table AGN (ID integer not null primary key, BADGE numeric(9, 2));\n"
            "insert into AGT values (1, '7');\n"
            "insert into AGT values (2, '7 ');\n"
            "insert into AGT values (3, '12');\n"
            "insert into AGT values (4, null);\n"
            "insert into AGT values (5, '7');\n"
            "insert into AGC values (1, 'ab');\n"
            "insert into AGC values (2, 'AB');\n"
            "insert into AGC values (3, 'ab ');\n"
            "insert into AGN values (1, 7);\n"
            "insert into AGN values (2, 7.00);\n"
            "insert into AGN values (3, 12.5);\n")
            .string();
    const auto connection = testing_support::makeConnection(file);
    connection->setConnected(true);
    db::Transaction transaction(*connection);
    transaction.start();
    const std::vector<std::string> tables = {"AGT", "AGC", "AGN"};
    // Both snapshots are read in one transaction, over rows that nothing here changes in between,
    // so a difference can only come from how each is made.
    const AppointmentOwnership everyRow =
        AppointmentOwnership::take(*connection, transaction, tables);
    AppointmentOwnership counted = AppointmentOwnership::find(*connection, transaction, tables);
    counted.count(*connection, transaction, {});
    for (const std::string& table : tables) {
        SCOPED_TRACE(table);
        const AppointmentOwnership::TableRows& keys = *everyRow.rows(table);
        const AppointmentOwnership::TableRows& counts = *counted.rows(table);
        EXPECT_EQ(counts.rowsRead, keys.rowsRead);
        // Fatal on a mismatch, because the loop below uses one index for both sides and could run
        // past the end of the shorter.
        ASSERT_EQ(counts.keysByCode.size(), keys.keysByCode.size());
        for (std::size_t at = 0; at < keys.keysByCode.size(); ++at) {
            EXPECT_EQ(counts.keysByCode.code(at), keys.keysByCode.code(at));
            EXPECT_EQ(counts.keysByCode.rows(at), keys.keysByCode.rows(at));
        }
    }
    // An absent code gives 0: find() then answers size(), which is no position to ask rows() for.
    const auto rowsOf = [&counted](const std::string& table, const std::string& code) {
        const renumbering::CodeKeys& codes = counted.rows(table)->keysByCode;
        EXPECT_TRUE(codes.counted());
        const std::size_t at = codes.find(code);
        return at == codes.size() ? 0 : codes.rows(at);
    };
    // The null of row 4 is among the 5 rows read. Rows 1, 2 and 5 make the 3 of code "7", the
    // trailing blank of '7 ' being dropped.
    EXPECT_EQ(counted.rows("AGT")->rowsRead, 5U);
    EXPECT_EQ(rowsOf("AGT", "7"), 3U);
    // 'ab' and 'ab ' fall under one code while 'AB' stays apart, although the column's collation
    // holds all three equal.
    EXPECT_EQ(rowsOf("AGC", "ab"), 2U);
    EXPECT_EQ(rowsOf("AGC", "AB"), 1U);
    // 7 and 7.00 are the same numeric(9, 2), and a code carries no trailing zeros of the scale.
    EXPECT_EQ(rowsOf("AGN", "7"), 2U);
    EXPECT_EQ(rowsOf("AGN", "12.5"), 1U);
    transaction.commit();
    connection->setConnected(false);
}

}  // namespace
