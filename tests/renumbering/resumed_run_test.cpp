// A run that stops part-way leaves its journal in the patients database; the next run
// of the same databases finishes it, or refuses when the databases no longer fit it.
// Interrupted here by a stop request after a given record.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "renumbering/records/run_journal.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;
using testing_support::thrownMessage;

// Old codes 20, 1, 7, 3: the first new code equals the second patient's old one.
std::string patientsSql() {
    return patientInsertSql(10, 0, "20") + patientInsertSql(20, 0, "1") +
           patientInsertSql(30, 0, "7") + patientInsertSql(40, 0, "3");
}

std::string configSql() {
    return "create table IMPOSTAZIONI (IMPOSTAZIONI blob sub_type text);\n"
           "insert into IMPOSTAZIONI values (" +
           testing_support::sqlLiteral(testing_support::settingsText({"A=AG1", "B=NONE"})) +
           ");\n"
           "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
           "insert into AG1 values (1, '20');\ninsert into AG1 values (2, '1');\n"
           "insert into AG1 values (3, '7');\ninsert into AG1 values (4, '3');\n"
           "insert into AG1 values (5, '1');\n";
}

std::vector<std::string> ag1(const PracticeFixture& practice) {
    return practice.config("select ID || ':' || BADGE from AG1 order by ID");
}

const std::vector<std::string> kFinalPatients = {"10:1", "20:2", "30:3", "40:4"};
const std::vector<std::string> kFinalAg1 = {"1:1", "2:2", "3:3", "4:4", "5:2"};

// A practice whose run stopped after two records.
struct StoppedPractice : PracticeFixture {
    StoppedPractice() : PracticeFixture(patientsSql(), configSql()) {
        open();
        ScriptedInteraction window;
        window.stopAfter = 2;
        run(window);
        EXPECT_TRUE(window.ends.empty());
        EXPECT_EQ(badges(), (std::vector<std::string>{"10:1", "20:2", "30:7", "40:3"}));
    }
    fs::path journal() const {
        for (const auto& entry : fs::directory_iterator(journalFolder())) {
            if (entry.path().extension() == ".journal") {
                return entry.path();
            }
        }
        return {};
    }
};

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ResumedRun, FinishesTheStoppedRunAndLeavesAReport) {
    StoppedPractice practice;
    ASSERT_FALSE(practice.journal().empty());
    ScriptedInteraction window;
    EXPECT_EQ(practice.runError(window), "");
    ASSERT_EQ(window.questions.size(), 1U);
    // Where and when the run began, on any workstation.
    EXPECT_EQ(window.questions[0].rfind(std::string(texts::kConfirmText) + "\n" +
                                            texts::kResumeLine + "\nEra stata avviata il ",
                                        0),
              0U)
        << window.questions[0];
    EXPECT_NE(window.questions[0].find(" sulla postazione "), std::string::npos);
    EXPECT_EQ(practice.badges(), kFinalPatients);
    EXPECT_EQ(ag1(practice), kFinalAg1);
    EXPECT_EQ(window.ends, std::vector<std::string>{"Finito!"});
    EXPECT_TRUE(practice.journal().empty());

    ASSERT_TRUE(practice.lastReport);
    const std::string report = fileText(*practice.lastReport);
    EXPECT_EQ(report.substr(0, report.find("\r\n\r\n")),
              "CODICE_CLIENTE;Vecchio codice;Nuovo codice\r\n10;20;1\r\n20;1;2\r\n30;7;3\r\n"
              "40;3;4");
    EXPECT_NE(report.find("AG1;5;0\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("NONE;non aggiornata;tabella inesistente\r\n"), std::string::npos)
        << report;

    // A run after that is a new run: it finds nothing to finish.
    ScriptedInteraction next;
    EXPECT_EQ(practice.runError(next), "");
    EXPECT_EQ(next.questions, std::vector<std::string>{texts::kConfirmText});
    EXPECT_EQ(practice.badges(), kFinalPatients);
    EXPECT_EQ(ag1(practice), kFinalAg1);
}

// The completion writes the conversion's undo file afresh, each row found by its
// record key with its primary key, and the whole conversion is undone from it.
TEST(ResumedRun, TheCompletionsUndoFileUndoesTheWholeConversion) {
    StoppedPractice practice;
    ScriptedInteraction window;
    ASSERT_EQ(practice.runError(window), "");
    ASSERT_TRUE(practice.lastReport);
    const renumbering::UndoData data = renumbering::readUndoData(*practice.lastReport);
    ASSERT_EQ(data.tables.size(), 1U);
    EXPECT_EQ(data.tables[0].primaryKeyColumns, std::vector<std::string>{"ID"});
    // Every row the conversion moved, those moved before the stop too, by patient.
    std::vector<std::string> moved;
    for (const renumbering::UndoRow& row : data.tables[0].moved) {
        ASSERT_EQ(row.primaryKey.size(), 1U);
        moved.push_back(row.primaryKey[0] + ":" + data.journal.patients[row.patient].id);
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (std::vector<std::string>{"1:10", "2:20", "3:30", "4:40", "5:20"}));
    for (const auto& entry : fs::directory_iterator(practice.journalFolder())) {
        EXPECT_EQ(entry.path().string().find(".annulla.tmp"), std::string::npos) << entry.path();
    }

    ScriptedInteraction undo;
    practice.undo(undo, *practice.lastReport);
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));
    EXPECT_EQ(ag1(practice), (std::vector<std::string>{"1:20", "2:1", "3:7", "4:3", "5:1"}));
}

// What happened between the stop and the next run, and what the next run does.
TEST(ResumedRun, ChangesInBetween) {
    struct Case {
        const char* what;
        const char* patientsSql;  // run on the patients database in between
        const char* configSql;    // and on the configuration database
        bool appointments;
        const char* refusal;  // part of the message when refused, "" when it finishes
        std::vector<std::string> patients, rows;
    };
    const std::vector<Case> cases = {
        {"a patient's code changed by someone else",
         "update ANAGRAFICA set BADGE = 'Z' where "
         "CODICE_CLIENTE = 30",
         "",
         true,
         "CODICE_CLIENTE 30 (ora \"Z\"",
         {},
         {}},
        // A patient added keeps its code, the others are completed.
        {"a patient added",
         "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (35, "
         "0, '9')",
         "",
         true,
         "",
         {"10:1", "20:2", "30:3", "35:9", "40:4"},
         kFinalAg1},
        // ...unless its code is one the run hands out.
        {"a patient added with a code the run gives",
         "insert into ANAGRAFICA (CODICE_CLIENTE, CLI_FOR, BADGE) values (35, "
         "0, '3')",
         "",
         true,
         "aggiunti dopo l'inizio della conversione con un codice che la conversione dà a un "
         "altro paziente: CODICE_CLIENTE 35",
         {},
         {}},
        {"the check box cleared", "", "", false, "avviata con \"Aggiorna Appuntamenti\"", {}, {}},
        // The number stays used and its rows follow, as when a row goes during a run.
        {"a later patient deleted",
         "delete from ANAGRAFICA where CODICE_CLIENTE = 30",
         "",
         true,
         "",
         {"10:1", "20:2", "40:4"},
         kFinalAg1},
        // Rows that were not there when the run began are left as they were booked.
        {"a row booked in between",
         "",
         "insert into AG1 values (6, '7')",
         true,
         "",
         kFinalPatients,
         {"1:1", "2:2", "3:3", "4:4", "5:2", "6:7"}},
        // A row someone moved in between is left alone.
        {"a row changed in between",
         "",
         "update AG1 set BADGE = 'X' where ID = 3",
         true,
         "",
         kFinalPatients,
         {"1:1", "2:2", "3:X", "4:4", "5:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoppedPractice practice;
        // Another program's change: our attachments let go of the files first.
        practice.patientsConnection.setConnected(false);
        practice.configConnection.setConnected(false);
        if (*c.patientsSql != '\0') {
            testing_support::executeSql(practice.patientsPath, c.patientsSql, 1);
        }
        if (*c.configSql != '\0') {
            testing_support::executeSql(practice.configPath, c.configSql, 3);
        }
        const std::vector<std::string> patientsBefore = practice.badges();
        const std::vector<std::string> rowsBefore = ag1(practice);
        practice.open();
        ScriptedInteraction window;
        window.appointments = c.appointments;
        const std::string message = practice.runError(window);
        if (*c.refusal != '\0') {
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_NE(message.find("odice è stato cambiato"), std::string::npos) << message;
            EXPECT_EQ(practice.badges(), patientsBefore);
            EXPECT_EQ(ag1(practice), rowsBefore);
        } else {
            EXPECT_EQ(message, "");
            EXPECT_EQ(practice.badges(), c.patients);
            EXPECT_EQ(ag1(practice), c.rows);
            // A row left alone is named in the report, by table and record key.
            ASSERT_TRUE(practice.lastReport);
            const std::string report = fileText(*practice.lastReport);
            const bool leftAlone = std::string(c.what) == "a row changed in between";
            EXPECT_EQ(report.find("Riga lasciata;AG1;RDB$DB_KEY ") != std::string::npos, leftAlone)
                << report;
            // A patient added meanwhile is listed, to be looked at.
            EXPECT_EQ(
                report.find("Aggiunti dopo l'inizio, con il loro codice, CODICE_CLIENTE;35\r\n") !=
                    std::string::npos,
                std::string(c.what) == "a patient added")
                << report;
            if (leftAlone) {
                EXPECT_NE(
                    report.find(";BADGE \"\"\"X\"\"\";era del paziente CODICE_CLIENTE 30\r\n"),
                    std::string::npos)
                    << report;
            }
        }
    }
}

TEST(ResumedRun, ReplacedDatabaseOrChangedJournalIsRefusedAndNothingChanges) {
    {
        StoppedPractice practice;
        practice.patientsConnection.setConnected(false);
        // Same name, same rows, but another file without the run: a restore of a copy
        // made before the run would look like this.
        const std::vector<std::string> rows = practice.badges();
        fs::remove(practice.patientsPath);
        testing_support::createDatabase(
            practice.patientsPath,
            testing_support::anagraficaTableSql() + patientInsertSql(10, 0, "1") +
                patientInsertSql(20, 0, "2") + patientInsertSql(30, 0, "7") +
                patientInsertSql(40, 0, "3"),
            1);
        practice.open();
        ScriptedInteraction window;
        const std::string message = practice.runError(window);
        EXPECT_NE(
            message.find("che il database dei pazienti " + practice.patientsPath + " non registra"),
            std::string::npos)
            << message;
        EXPECT_TRUE(window.questions.empty());
        EXPECT_EQ(practice.badges(), rows);
    }
    {
        StoppedPractice practice;
        practice.patientsConnection.setConnected(false);
        // One hex digit of the journal: the first patient's id "10" becomes "11".
        testing_support::executeSql(practice.patientsPath,
                                    "update PROJECT1_RUN set JOURNAL = replace(JOURNAL, "
                                    "'patient =3130 ', 'patient =3131 ');\n",
                                    1);
        practice.open();
        ScriptedInteraction window;
        const std::string message = practice.runError(window);
        EXPECT_NE(message.find("alterato"), std::string::npos) << message;
        EXPECT_NE(message.find(practice.patientsPath), std::string::npos) << message;
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:7", "40:3"}));
    }
}

TEST(ResumedRun, JournalThatCannotBeWrittenRefusesTheRunBeforeAnyChange) {
    PracticeFixture practice(patientsSql(), configSql());
    // A file where the folder should be: no journal can be made there.
    std::ofstream(practice.journalFolder()) << "x";
    practice.open();
    ScriptedInteraction window;
    const std::string message =
        thrownMessage<renumbering::JournalError>([&] { practice.run(window); });
    ASSERT_NE(message, "") << "the run went ahead without a journal";
    EXPECT_NE(message.find(practice.journalFolder().string()), std::string::npos) << message;
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));
    EXPECT_TRUE(window.progress.empty());
}

}  // namespace

namespace {

// A data folder that others can reach, or a link to one elsewhere, is not used: a
// journal planted there is never read, and nothing is written there.
TEST(ResumedRun, ASharedOrLinkedDataFolderRefusesTheRunBeforeAnyChange) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link" : "mode 0777");
        PracticeFixture practice(patientsSql(), configSql());
        const fs::path elsewhere = practice.dir.file("elsewhere");
        fs::create_directories(linked ? elsewhere : practice.journalFolder());
        if (linked) {
            fs::create_directory_symlink(elsewhere, practice.journalFolder());
        } else {
            fs::permissions(practice.journalFolder(), fs::perms::all);
        }
        practice.open();
        ScriptedInteraction window;
        const std::string message =
            thrownMessage<renumbering::JournalError>([&] { practice.run(window); });
        EXPECT_NE(message, "") << "the run used the folder";
        EXPECT_NE(message.find("non è riservata all'utente"), std::string::npos) << message;
        EXPECT_TRUE(window.questions.empty());
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:20", "20:1", "30:7", "40:3"}));
    }
}

}  // namespace
