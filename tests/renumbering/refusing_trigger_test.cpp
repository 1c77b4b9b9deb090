// An appointment table whose trigger refuses the change of a code: the check and the
// run find it before any change by making the change and undoing it, and a table
// whose triggers let it pass is left as it was; where it refuses only part of the
// changes, the run stops there naming it with the server's words, and taken out of
// [Agenda] it is passed over, the others completed, and the conversion can be undone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "renumbering/run/run_check.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;

// New codes 1 to 4; the old codes are "3", "7", "1" and "2".
std::string patientsSql() {
    return patientInsertSql(10, 0, "3") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "1") + patientInsertSql(40, 0, "2");
}

constexpr const char* kServerText = "Il BADGE di AG2 non si cambia";

// AG1 has triggers that let the change pass: one sets another column, one writes a
// log row elsewhere. AG2's trigger refuses every change of BADGE, or only those to
// the given code.
std::string configSql(const std::string& refusedCode = "") {
    return testing_support::settingsRowSql({"A=AG1", "B=AG2"}) +
           "create table AG1 (ID integer not null primary key, BADGE varchar(20), CHANGED_AT "
           "integer);\n"
           "insert into AG1 values (1, '3', 0);\ninsert into AG1 values (2, '7', 0);\n"
           "insert into AG1 values (3, '1', 0);\ninsert into AG1 values (4, '2', 0);\n"
           "create table CHANGES_LOG (ID integer, BADGE varchar(20));\n" +
           testing_support::appointmentTableSql("AG2", {"1", "4", "3"}) +
           "create exception AG2_BADGE '" + kServerText +
           "';\n"
           "set term ^;\n"
           "create trigger AG1_BU for AG1 before update as begin new.CHANGED_AT = 1; end^\n"
           "create trigger AG1_AU for AG1 after update as begin insert into CHANGES_LOG values "
           "(new.ID, new.BADGE); end^\n"
           "create trigger AG2_BU for AG2 before update as begin if (new.BADGE is distinct "
           "from old.BADGE" +
           (refusedCode.empty() ? std::string() : " and new.BADGE = '" + refusedCode + "'") +
           ") then exception AG2_BADGE; end^\n"
           "set term ;^\n";
}

std::vector<std::string> everyRow(
    const std::function<std::vector<std::string>(const std::string&)>& query) {
    std::vector<std::string> rows;
    for (const std::string& table :
         query("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
               "order by 1")) {
        std::vector<std::string> tableRows = query("select * from " + table);
        std::sort(tableRows.begin(), tableRows.end());
        rows.push_back(table);
        for (const std::string& row : tableRows) {
            rows.push_back("  " + row);
        }
    }
    return rows;
}

struct PairRows {
    std::vector<std::string> patients, config;
    friend bool operator==(const PairRows&, const PairRows&) = default;
};

PairRows pairRows(PracticeFixture& practice) {
    practice.databases.close();
    PairRows rows{everyRow([&](const std::string& sql) { return practice.patients(sql); }),
                  everyRow([&](const std::string& sql) { return practice.config(sql); })};
    practice.open();
    return rows;
}

std::vector<std::string> rowsOf(const PracticeFixture& practice, const std::string& table) {
    return practice.config("select ID || ':' || BADGE from " + table + " order by ID");
}

std::string checkText(PracticeFixture& practice) {
    return renumbering::checkReportText(
        renumbering::checkRun(practice.databases.runComponents(practice.journalFolder()), true));
}

void listOnly(PracticeFixture& practice, const std::vector<std::string>& entries) {
    practice.databases.close();
    testing_support::executeSql(
        practice.configPath,
        "update IMPOSTAZIONI set IMPOSTAZIONI = " +
            testing_support::sqlLiteral(testing_support::settingsText(entries)),
        3);
    practice.open();
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

const std::vector<std::string> kPatientsBefore = {"10:3", "20:7", "30:1", "40:2"};
const std::vector<std::string> kPatientsAfter = {"10:1", "20:2", "30:3", "40:4"};
const std::vector<std::string> kAg1Before = {"1:3", "2:7", "3:1", "4:2"};
const std::vector<std::string> kAg1After = {"1:1", "2:2", "3:3", "4:4"};

TEST(RefusingTrigger, TheCheckAndTheRunNameTheTableBeforeAnyChange) {
    PracticeFixture practice(patientsSql(), configSql());
    practice.open();
    const PairRows before = pairRows(practice);
    const std::string check = checkText(practice);
    ScriptedInteraction window;
    const std::string message = practice.runError(window);
    for (const std::string& text : {check, message}) {
        EXPECT_NE(text.find("La tabella AG2 del database di configurazione non può essere "
                            "aggiornata (il server rifiuta il cambio del codice"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(kServerText), std::string::npos) << text;
        EXPECT_EQ(text.find("La tabella AG1"), std::string::npos) << text;
    }
    EXPECT_NE(check.find("la conversione verrebbe rifiutata"), std::string::npos) << check;
    EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
    EXPECT_TRUE(window.progress.empty());
    // Not a row, not a log line of AG1's trigger, not a column its trigger sets.
    EXPECT_EQ(pairRows(practice), before);

    // Without AG2, AG1's triggers let the run through.
    listOnly(practice, {"A=AG1"});
    EXPECT_NE(checkText(practice).find("la conversione si potrebbe avviare"), std::string::npos);
    ScriptedInteraction again;
    practice.run(again);
    EXPECT_EQ(again.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(practice.badges(), kPatientsAfter);
    EXPECT_EQ(rowsOf(practice, "AG1"), kAg1After);
    EXPECT_EQ(rowsOf(practice, "AG2"), (std::vector<std::string>{"1:1", "2:4", "3:3"}));
}

// AG2 refuses only code "3", which patient 30 receives with its row 1; patient 10's
// row 3, the first change there, passes.
TEST(RefusingTrigger, TakenOutOfTheListTheStoppedRunCompletesTheOthersAndIsUndone) {
    PracticeFixture practice(patientsSql(), configSql("3"));
    practice.open();
    ScriptedInteraction first;
    const std::string stop = practice.runError(first);
    EXPECT_NE(stop.find("Aggiornamento degli appuntamenti non riuscito nella tabella AG2"),
              std::string::npos)
        << stop;
    EXPECT_NE(stop.find("Il server rifiuta il cambio del codice nella tabella AG2"),
              std::string::npos)
        << stop;
    EXPECT_NE(stop.find(kServerText), std::string::npos) << stop;
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:3", "40:2"}));

    // Listed still, it refuses the run to complete, before any change.
    const PairRows stopped = pairRows(practice);
    const std::string check = checkText(practice);
    ScriptedInteraction listed;
    const std::string refusal = practice.runError(listed);
    for (const std::string& text : {check, refusal}) {
        EXPECT_NE(text.find("La tabella AG2 del database di configurazione non può essere "
                            "aggiornata (il server rifiuta il cambio del codice"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(kServerText), std::string::npos) << text;
        EXPECT_NE(text.find("oppure togliere la sua voce dall'elenco [Agenda]"), std::string::npos)
            << text;
    }
    EXPECT_TRUE(listed.progress.empty());
    EXPECT_EQ(pairRows(practice), stopped);

    // Taken out, it is passed over as it stands, and the others are completed.
    listOnly(practice, {"A=AG1"});
    ScriptedInteraction completing;
    practice.run(completing);
    EXPECT_EQ(completing.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(practice.badges(), kPatientsAfter);
    EXPECT_EQ(rowsOf(practice, "AG1"), kAg1After);
    const std::vector<std::string> ag2 = {"1:1", "2:4", "3:1"};
    EXPECT_EQ(rowsOf(practice, "AG2"), ag2);
    ASSERT_TRUE(practice.lastReport);
    EXPECT_NE(fileText(*practice.lastReport)
                  .find("AG2;non aggiornata;tolta dall'elenco [Agenda] dopo l'interruzione"),
              std::string::npos)
        << fileText(*practice.lastReport);

    ScriptedInteraction undo;
    practice.undo(undo, *practice.lastReport);
    EXPECT_EQ(undo.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(practice.badges(), kPatientsBefore);
    EXPECT_EQ(rowsOf(practice, "AG1"), kAg1Before);
    EXPECT_EQ(rowsOf(practice, "AG2"), ag2);
}

}  // namespace
