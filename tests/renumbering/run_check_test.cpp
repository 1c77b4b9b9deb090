// The check before a run: the rows it counts per appointment table and the codes no
// patient has, for a fresh run and for one that completes an interrupted run.

#include <gtest/gtest.h>

#include "renumbering/run/run_check.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"

namespace {

using renumbering::OrphanedCode;
using renumbering::RunCheck;
using renumbering::TableCount;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;
using testing_support::settingsRowSql;

std::string rowsSql(const std::string& table, const std::vector<const char*>& badges) {
    std::string sql;
    int id = 0;
    for (const char* badge : badges) {
        sql += "insert into " + table + " values (" + std::to_string(++id) + ", " +
               (badge == nullptr ? std::string("null") : badge) + ");\n";
    }
    return sql;
}

RunCheck check(PracticeFixture& practice) {
    return renumbering::checkRun(practice.databases.runComponents(practice.journalFolder()), true);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct Expected {
    std::size_t rows, moving, orphaned;
    std::vector<OrphanedCode> codes;  // most rows first
};

void expectCount(const TableCount& count, const Expected& expected) {
    SCOPED_TRACE(count.table);
    EXPECT_EQ(count.rows, expected.rows);
    EXPECT_EQ(count.moving, expected.moving);
    EXPECT_EQ(count.orphaned, expected.orphaned);
    ASSERT_EQ(count.orphanedCodes.size(), expected.codes.size());
    for (std::size_t i = 0; i < expected.codes.size(); ++i) {
        EXPECT_EQ(count.orphanedCodes[i].code, expected.codes[i].code);
        EXPECT_EQ(count.orphanedCodes[i].rows, expected.codes[i].rows);
    }
}

// Old codes 7 (twice: the rows go to patient 10), 33, NULL, "" and 6, which stays 6;
// 888 belongs to a supplier, not to a patient.
std::string patientsSql() {
    return patientInsertSql(10, 0, "7") + patientInsertSql(20, 0, "33") +
           patientInsertSql(30, 0, "7") + patientInsertSql(40, 0, nullptr) +
           patientInsertSql(50, 0, "") + patientInsertSql(60, 0, "6") +
           patientInsertSql(70, 1, "888");
}

TEST(RunCheck, CountsEachTablesRowsByTheCodeTheyHold) {
    std::string config = settingsRowSql({"A=AG1", "B=AG2", "C=AG3"}) +
                         "create table AG1 (ID integer not null primary key, BADGE char(6));\n"
                         "create table AG2 (ID integer not null primary key, BADGE integer);\n"
                         "create table AG3 (ID integer not null primary key, BADGE varchar(8));\n";
    // Text: "7 " is 7 as SQL compares it, "" goes to the first patient without a code
    // (40), NULL to nobody.
    config += rowsSql("AG1", {"'7'", "'7 '", "'33'", "'888'", nullptr, "''", "'6'", "'1'", "'999'",
                              "'999'", "'42'"});
    // Numbers: no row can hold the empty code.
    config += rowsSql("AG2", {"7", "7", "33", "6", "1", nullptr, "999", "1000"});
    // More codes than are listed.
    std::vector<std::string> many = {"'500'", "'500'", "'7'"};
    for (int code = 101; code <= 123; ++code) {
        many.push_back("'" + std::to_string(code) + "'");
    }
    std::vector<const char*> manyRows;
    manyRows.reserve(many.size());
    for (const std::string& row : many) {
        manyRows.push_back(row.c_str());
    }
    config += rowsSql("AG3", manyRows);
    PracticeFixture practice(patientsSql(), config);
    practice.open();

    const RunCheck result = check(practice);
    ASSERT_EQ(result.tables.size(), 3U);
    expectCount(result.tables[0], {11, 4, 5, {{"999", 2}, {"1", 1}, {"42", 1}, {"888", 1}}});
    expectCount(result.tables[1], {8, 3, 3, {{"1", 1}, {"999", 1}, {"1000", 1}}});
    std::vector<OrphanedCode> listed = {{"500", 2}};
    for (int code = 101; code <= 123; ++code) {
        listed.push_back({std::to_string(code), 1});
    }
    expectCount(result.tables[2], {26, 1, 25, listed});
    // The patients' own codes: 7 held twice, in run order; NULL and "" apart.
    ASSERT_EQ(result.sharedCodes.size(), 1U);
    EXPECT_EQ(result.sharedCodes[0].code, "7");
    EXPECT_EQ(result.sharedCodes[0].ids, (std::vector<std::string>{"10", "30"}));
    EXPECT_EQ(result.nullCodes, (std::vector<std::string>{"40"}));
    EXPECT_EQ(result.emptyCodes, (std::vector<std::string>{"50"}));

    // Patient 60 keeps 6; the five others get a code that differs from theirs (NULL
    // and "" included).
    EXPECT_EQ(result.toRenumber, 6U);
    EXPECT_EQ(result.codesChanging, 5U);

    const std::string text = renumbering::checkReportText(result);
    const char* const ag1 =
        "  AG1: verrà aggiornata; righe 11, da spostare 4, con un codice che nessun paziente ha 5\n"
        "    codice \"999\": 2 righe\n"
        "    codice \"1\": 1 riga\n";
    const char* const patientsLine =
        "Pazienti da convertire: 6 (nuovi codici da 1 a 6), di cui con un codice che cambia "
        "davvero: 5\n";
    for (const char* line : {
             patientsLine,
             ag1,
             "    codice \"888\": 1 riga\n  AG2: ",
             "    codice \"500\": 2 righe\n    codice \"101\": 1 riga\n",
             "    codice \"119\": 1 riga\n    e altri 4 codici\n",
             "Esito: la conversione si potrebbe avviare.\n",
         }) {
        EXPECT_TRUE(contains(text, line)) << line << "\nnot in:\n" << text;
    }
    EXPECT_FALSE(contains(text, "\"120\"")) << text;
}

// After a stop the rows hold old and new codes; only those that still hold their
// owner's old code move, and rows booked or changed since are counted as they are now.
TEST(RunCheck, CountsTheRowsOfAnInterruptedRunAsTheyAreNow) {
    const std::string patients = patientInsertSql(10, 0, "20") + patientInsertSql(20, 0, "1") +
                                 patientInsertSql(30, 0, "7") + patientInsertSql(40, 0, "3");
    const std::string config =
        settingsRowSql({"A=AG1", "B=AG2"}) +
        "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
        "create table AG2 (ID integer not null primary key, BADGE varchar(20));\n" +
        rowsSql("AG1", {"'20'", "'1'", "'7'", "'3'", "'1'"}) + rowsSql("AG2", {"'7'"});
    PracticeFixture practice(patients, config);
    practice.open();
    ScriptedInteraction window;
    window.stopAfter = 2;
    practice.run(window);
    ASSERT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:7", "40:3"}));
    practice.patientsConnection.setConnected(false);
    practice.configConnection.setConnected(false);
    testing_support::executeSql(practice.configPath,
                                "update AG1 set BADGE = '55' where ID = 3;\n"
                                "insert into AG1 values (6, '99');\n"
                                "insert into AG1 values (7, '3');\n"
                                "insert into AG1 values (8, null);\n"
                                "drop table AG2;\n",
                                3);
    practice.open();

    const RunCheck result = check(practice);
    ASSERT_TRUE(result.plan.resumed);
    // Left: 30 (7 becomes 3) and 40 (3 becomes 4), after two done; none keeps its code.
    EXPECT_EQ(result.toRenumber, 2U);
    EXPECT_EQ(result.codesChanging, 2U);
    EXPECT_TRUE(
        contains(renumbering::checkReportText(result), "cambia davvero: 2, già convertiti: 2\n"))
        << renumbering::checkReportText(result);
    ASSERT_EQ(result.tables.size(), 2U);
    // Rows 1, 2 and 5 hold their new codes; row 4 still holds 3.
    expectCount(result.tables[0], {8, 1, 2, {{"55", 1}, {"99", 1}}});
    // Dropped since: the run passes it over.
    expectCount(result.tables[1], {0, 0, 0, {}});
}

// The check counts in the server and the run moves rows by their record keys: on the
// same pair, the rows that the check says move are the rows that the run then changes,
// table by table, whatever the column (blanks, numbers, NULL, a collation that ignores
// case) and where a new code equals a later patient's old code.
TEST(RunCheck, SaysWhatTheRunThenDoesRowForRow) {
    // 10 gets 1, the old code of 20, whose rows keep going to 20; 40 shares 7 with
    // 30, which gets its rows; 60 keeps 6.
    const std::string patients = patientInsertSql(10, 0, "2") + patientInsertSql(20, 0, "1") +
                                 patientInsertSql(30, 0, "7") + patientInsertSql(40, 0, "7") +
                                 patientInsertSql(50, 0, "ab") + patientInsertSql(60, 0, "6") +
                                 patientInsertSql(70, 0, nullptr) + patientInsertSql(80, 0, "");
    std::string config =
        settingsRowSql({"A=AG1", "B=AG2", "C=AG3", "D=AG4"}) +
        "create table AG1 (ID integer not null primary key, BADGE char(6));\n"
        "create table AG2 (ID integer not null primary key, BADGE integer);\n"
        "create table AG3 (ID integer not null primary key,"
        " BADGE varchar(8) character set UTF8 collate UNICODE_CI);\n"
        "create table AG4 (ID integer not null primary key, BADGE double precision);\n";
    config += rowsSql("AG1", {"'2'", "'1'", "'1 '", "'7'", "'7'", "'ab'", "'AB'", "'6'", "''",
                              nullptr, "'999'", "'3'"});
    config += rowsSql("AG2", {"2", "1", "1", "7", "6", "999", nullptr, "3", "5", "5"});
    // "ab", "AB" and "Ab" are one value to the collation, three codes to the run.
    config += rowsSql("AG3", {"'ab'", "'AB'", "'Ab'", "'ab'", "'2'", "'1'", "'zz'", "'7'"});
    config += rowsSql("AG4", {"1e300", "2", "7.0", "7", "0.5", nullptr});
    PracticeFixture practice(patients, config);
    practice.open();
    const std::vector<std::string> tables = {"AG1", "AG2", "AG3", "AG4"};
    auto rowsOf = [&practice](const std::string& table) {
        return practice.config(
            "select ID || ':' || coalesce(cast(BADGE as varchar(30)), '<null>')"
            " from " +
            table + " order by ID");
    };
    std::vector<std::vector<std::string>> before;
    before.reserve(tables.size());
    for (const std::string& table : tables) {
        before.push_back(rowsOf(table));
    }

    const RunCheck result = check(practice);
    ASSERT_TRUE(result.plan.refusals.empty()) << renumbering::checkReportText(result);
    ASSERT_EQ(result.tables.size(), tables.size());
    ScriptedInteraction window;
    practice.run(window);
    ASSERT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:3", "40:4", "50:5",
                                                           "60:6", "70:7", "80:8"}));
    for (std::size_t t = 0; t < tables.size(); ++t) {
        SCOPED_TRACE(tables[t]);
        const std::vector<std::string> after = rowsOf(tables[t]);
        ASSERT_EQ(after.size(), before[t].size());
        std::size_t changed = 0;
        for (std::size_t row = 0; row < after.size(); ++row) {
            changed += after[row] != before[t][row] ? 1 : 0;
        }
        EXPECT_EQ(result.tables[t].table, tables[t]);
        EXPECT_EQ(result.tables[t].rows, after.size());
        EXPECT_EQ(result.tables[t].moving, changed);
    }
    // What is left for the operator to look at, as the table compares codes: 999 and
    // 3 in AG1 (3 is a new code, no one's old one), "AB" there and "AB" and "Ab" in AG3;
    // 1e300 in AG4 can be no code at all.
    expectCount(result.tables[0], {12, 7, 3, {{"3", 1}, {"AB", 1}, {"999", 1}}});
    expectCount(result.tables[1], {10, 4, 4, {{"5", 2}, {"3", 1}, {"999", 1}}});
    expectCount(result.tables[2], {8, 5, 3, {{"AB", 1}, {"Ab", 1}, {"zz", 1}}});
    expectCount(result.tables[3], {6, 3, 2, {{"0.5", 1}}});
    EXPECT_EQ(result.tables[3].orphanedWithoutCode, 1U);
}

}  // namespace
