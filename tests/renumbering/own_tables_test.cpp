// The program's own tables: made by someone else with other columns, they refuse a
// run before any change, naming what differs; made by an earlier version of the
// program, they get the column of the undo file's digest. The digest each database
// keeps refuses an undo from a file changed since the conversion wrote it, however
// well its own checksum was made to match.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/sha256.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/run_check.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;

// Old codes that are new codes too (10 had "3", which 30 receives), and rows that
// held, before the run, a code the run hands out ("4"): kept lines in the undo file.
std::string patientsSql() {
    // In order of key the patients 10, 20, 30 and 40 receive 1, 2, 3 and 4. Of the old codes 3, 7,
    // 1 and 2 only "7" is not handed out again.
    return patientInsertSql(10, 0, "3") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "1") + patientInsertSql(40, 0, "2");
}

std::string configSql() {
    // The settings row names the two appointment tables. Both hold a "4" that belongs to no
    // patient before the run, while patient 40 receives that code, and AG1 also has a row with no
    // code at all.
    return testing_support::settingsRowSql({"A=AG1", "B=AG2"}) +
           testing_support::appointmentTableSql("AG1", {"3", "7", "1", "2", "4", nullptr}) +
           testing_support::appointmentTableSql("AG2", {"1", "4", "3"});
}

// Every row of every table of one database, table by table, rows sorted.
std::vector<std::string> everyRow(
    const std::function<std::vector<std::string>(const std::string&)>& query) {
    std::vector<std::string> rows;
    // The names come from the catalogue rather than from a fixed list, so a table the program
    // creates shows up as a difference. Views are in that catalogue too, and are read like tables.
    for (const std::string& table :
         query("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
               "order by 1")) {
        std::vector<std::string> tableRows = query("select * from " + table);
        // The select has no order of its own, so two readings of the same rows could differ
        // without this sort.
        std::sort(tableRows.begin(), tableRows.end());
        // The name is added even for an empty table, so one that appears or disappears is noticed
        // without any rows in it.
        rows.push_back(table);
        for (const std::string& row : tableRows) {
            rows.push_back("  " + row);
        }
    }
    return rows;
}

// What both databases hold at one moment. The defaulted comparison covers both lists, so a change
// in either one makes two readings differ.
struct PairRows {
    std::vector<std::string> patients, config;
    friend bool operator==(const PairRows&, const PairRows&) = default;
};

// The tests take this reading before open() and again after close(), so what the program did in
// between is already settled in the files.
PairRows pairRows(const PracticeFixture& practice) {
    return {everyRow([&](const std::string& sql) { return practice.patients(sql); }),
            everyRow([&](const std::string& sql) { return practice.config(sql); })};
}

// The report of the check that can be made ahead of a run, on the databases the fixture has open.
// The test looks in it for the same differences that the run names when it refuses.
std::string checkText(PracticeFixture& practice) {
    return renumbering::checkReportText(
        renumbering::checkRun(practice.databases.runComponents(practice.journalFolder()), true));
}

// The run table as the program makes it, but for the columns named.
std::string runTableSql(const std::string& changedColumns) {
    // The caller supplies STARTED_AT and JOURNAL_SHA256, the columns the cases vary. The fixed
    // part ends with a comma, so the argument must hold at least one column definition.
    return "create table PROJECT1_RUN (RUN_ID varchar(32) not null primary key, STAGE char(1) "
           "not null, HOST_NAME varchar(255) character set OCTETS, OS_USER varchar(255) "
           "character set OCTETS, APPOINTMENTS smallint not null, PATIENTS_DATABASE "
           "varchar(1000) character set OCTETS, CONFIG_DATABASE varchar(1000) character set "
           "OCTETS, JOURNAL blob sub_type 0, " +
           changedColumns + ");\n";
}

TEST(OwnTables, MadeWithOtherColumnsRefuseTheRunAndTheCheckBeforeAnyChange) {
    struct Case {
        const char* what;
        std::string patientsSql, configSql;
        // Fragments rather than a whole text: each must be found both in the run's error and in
        // the check's report.
        std::vector<std::string> message;
    };
    // Each case breaks a different rule: columns missing, a required column the program would
    // leave empty, a wrong type or length, a NULL refused where one is needed, a view instead of a
    // table. A time such as 2024-01-01 10:00:00 has 19 characters, so varchar(10) could not hold
    // it. The third case has a different fault in each database, and both must be reported
    // together.
    const std::vector<Case> cases = {
        {"a finished runs' table of another program, in the configuration database",
         "",
         "create table PROJECT1_FINISHED (ID integer not null, RUN_ID varchar(32), NOTE "
         "varchar(10));\ninsert into PROJECT1_FINISHED values (1, 'x', 'nota');\n",
         {"La tabella PROJECT1_FINISHED del database di configurazione",
          "manca la colonna SEQ (integer)", "manca la colonna UNDOES (varchar(32))",
          "manca la colonna STARTED_AT (varchar(19))",
          std::string("la colonna ID, che il programma non scrive, non ammette NULL e non ha ") +
              "un valore predefinito"}},
        {"a run table of another program, in the patients database",
         "create table PROJECT1_RUN (RUN_ID varchar(32), STAGE char(1), OWNER varchar(20));\n",
         "",
         {"La tabella PROJECT1_RUN del database dei pazienti",
          "manca la colonna STARTED_AT (varchar(19))",
          "manca la colonna JOURNAL (blob sub_type 0)"}},
        {"a run table whose time is too short, in both databases",
         runTableSql("STARTED_AT varchar(10) not null, JOURNAL_SHA256 char(64)"),
         runTableSql("STARTED_AT varchar(19) not null, JOURNAL_SHA256 char(64) not null"),
         {"La tabella PROJECT1_RUN del database dei pazienti",
          "la colonna STARTED_AT è varchar(10) invece di varchar(19)",
          "La tabella PROJECT1_RUN del database di configurazione",
          "la colonna JOURNAL_SHA256 non ammette NULL"}},
        {"finished runs' columns of other types",
         "create table PROJECT1_FINISHED (SEQ varchar(5), RUN_ID char(40), UNDOES varchar(32), "
         "STARTED_AT varchar(19), UNDO_SHA256 integer);\n",
         "",
         {"la colonna SEQ è varchar(5) invece di integer",
          "la colonna RUN_ID è char(40) invece di varchar(32)",
          "la colonna UNDO_SHA256 è integer invece di char(64)"}},
        {"a view in the place of the run table",
         "",
         "create view PROJECT1_RUN as select * from AG1;\n",
         {"La tabella PROJECT1_RUN del database di configurazione", "è una vista"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PracticeFixture practice(patientsSql() + c.patientsSql, configSql() + c.configSql);
        // Read before anything of the program touches the databases, so the comparison at the end
        // covers the check as well as the run.
        const PairRows before = pairRows(practice);
        practice.open();
        // The check goes first, on the same open databases. If it altered or repaired a table, the
        // run after it would no longer refuse in the same words.
        const std::string check = checkText(practice);
        ScriptedInteraction window;
        const std::string message = practice.runError(window);
        for (const std::string& part : c.message) {
            EXPECT_NE(message.find(part), std::string::npos) << part << "\n" << message;
            EXPECT_NE(check.find(part), std::string::npos) << part << "\n" << check;
        }
        EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
        EXPECT_NE(check.find("la conversione verrebbe rifiutata"), std::string::npos) << check;
        // The refusal comes before the user is asked anything: no confirmation is requested for a
        // run that cannot start.
        EXPECT_TRUE(window.questions.empty());
        practice.databases.close();
        // The message says that no code was changed; this verifies it on every row of both
        // databases.
        EXPECT_EQ(pairRows(practice), before);
    }
}

// Binary mode keeps the bytes as they are on disk, which matters because the text is hashed and
// compared with a stored digest.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The finished runs' table without UNDO_SHA256, holding one conversion. The insert names no
// columns, so its values follow the order of the definition. The same script goes into both
// databases.
constexpr const char* kLegacyFinishedSql =
    "create table PROJECT1_FINISHED (SEQ integer not null primary key, RUN_ID varchar(32) not "
    "null unique, UNDOES varchar(32), STARTED_AT varchar(19) not null);\n"
    "insert into PROJECT1_FINISHED values (1, '0123456789abcdef0123456789abcdef', null, "
    "'2024-01-01 10:00:00');\n";

// An earlier version's table gains the digest, which the new conversion keeps, and an
// undo from the file it wrote is carried out; the conversion before keeps none.
TEST(OwnTables, AnEarlierVersionsFinishedTableGetsTheDigestColumn) {
    PracticeFixture practice(patientsSql() + kLegacyFinishedSql, configSql() + kLegacyFinishedSql);
    const std::vector<std::string> patientsBefore = practice.badges();
    practice.open();
    ScriptedInteraction run;
    practice.run(run);
    // Stops here if the conversion did not finish, because the report it leaves is used from the
    // next line on.
    ASSERT_EQ(run.ends, std::vector<std::string>{"Finito!"});
    const fs::path undoFile = renumbering::undoDataFile(*practice.lastReport);
    // The digest covers the whole file, including its own last checksum line. That is why a file
    // whose checksum was recomputed still differs from it.
    const std::string digest = platform::sha256Hex(fileText(undoFile));
    // The cast to varchar keeps '<null>' from being padded to the 64 characters of the column. The
    // order by SEQ puts the older conversion first.
    const std::string rows =
        "select coalesce(cast(UNDO_SHA256 as varchar(64)), '<null>') from PROJECT1_FINISHED order "
        "by SEQ";
    EXPECT_EQ(practice.patients(rows), (std::vector<std::string>{"<null>", digest}));
    EXPECT_EQ(practice.config(rows), (std::vector<std::string>{"<null>", digest}));

    ScriptedInteraction undo;
    // The undo is given the conversion's report, from which the path of the undo file is derived.
    practice.undo(undo, *practice.lastReport);
    EXPECT_EQ(undo.ends, std::vector<std::string>{"Finito!"});
    // Every patient has the old code again, so the digest added to the older table did not get in
    // the way of the undo.
    EXPECT_EQ(practice.badges(), patientsBefore);
}

// The file with its last line made to match again after the change.
void forge(const fs::path& file, const std::function<void(std::vector<std::string>&)>& change) {
    // Takes the file apart into lines, lets the change work on them without the checksum, then
    // writes them back with a new one. The result is consistent in itself, so only the digest kept
    // in the databases can give it away.
    std::vector<std::string> lines;
    std::istringstream in(fileText(file));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Makes sure that the line removed next is the checksum and not a line of data.
    ASSERT_EQ(lines.back().rfind("sha256 ", 0), 0U);
    lines.pop_back();
    change(lines);
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    // The hash is taken of all the lines above, each with its line end, before this last line is
    // appended.
    text += "sha256 " + platform::sha256Hex(text) + "\n";
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the undo reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The index of the line that starts so, asserting there is one.
std::size_t lineStarting(const std::vector<std::string>& lines, const std::string& start) {
    // The first match counts: when several lines start alike, as the "moved" ones may, only that
    // one is altered.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(start, 0) == 0;
    });
    EXPECT_NE(found, lines.end()) << start;
    return static_cast<std::size_t>(found - lines.begin());
}

TEST(UndoFile, ChangedSinceTheConversionOrWithoutADigestIsRefusedBeforeAnyChange) {
    struct Case {
        const char* what;
        // Called after the conversion, with the databases closed. A case can alter the undo file,
        // the databases, or both.
        std::function<void(PracticeFixture&, const fs::path& undoFile)> prepare;
        const char* message;
    };
    // Shared by the three cases that alter the file; the last case leaves the file alone and
    // expects another message.
    const char* notTheFile = "non è quello che la conversione";
    const std::vector<Case> cases = {
        // Patient 20 ("7") said to have had patient 10's old code "3".
        {"a patient's old code changed to another patient's",
         [](PracticeFixture&, const fs::path& file) {
             forge(file, [](std::vector<std::string>& lines) {
                 // Texts are written in the file as = and the hexadecimal of their bytes: 3230 is
                 // "20", 37 is "7" and 33 is "3".
                 std::string& line = lines[lineStarting(lines, "patient =3230 =37 ")];
                 // The three characters after the key, "=37", become "=33", so the length and the
                 // layout of the line stay the same.
                 line.replace(std::string("patient =3230 ").size(), 3, "=33");
             });
         },
         notTheFile},
        {"one digit changed",
         [](PracticeFixture&, const fs::path& file) {
             forge(file, [](std::vector<std::string>& lines) {
                 std::string& line = lines[lineStarting(lines, "moved ")];
                 // Position 6 is just past "moved ". The inner find gives the space that ends the
                 // first field, the outer one the space that ends the second, and one further is
                 // the first digit of the third.
                 char& index = line[line.find(' ', line.find(' ', 6) + 1) + 1];
                 // Either way the digit really changes: a 0 becomes 1 and whatever else becomes 0.
                 index = index == '0' ? '1' : '0';
             });
         },
         notTheFile},
        {"the kept lines dropped, the counts made to match",
         [](PracticeFixture&, const fs::path& file) {
             forge(file, [](std::vector<std::string>& lines) {
                 const auto kept = std::count_if(lines.begin(), lines.end(), [](const auto& l) {
                     return l.rfind("kept ", 0) == 0;
                 });
                 // Without kept lines the case would remove nothing and prove nothing, so the data
                 // above must have produced some.
                 ASSERT_GT(kept, 0);
                 std::erase_if(lines,
                               [](const std::string& l) { return l.rfind("kept ", 0) == 0; });
                 std::string& counts = lines[lineStarting(lines, "rows ")];
                 // The last number on the line counts the kept lines. Everything before its final
                 // space stays, and the count becomes 0 to agree with their absence.
                 counts = counts.substr(0, counts.rfind(' ')) + " 0";
             });
         },
         notTheFile},
        {"no digest kept by either database",
         [](PracticeFixture& practice, const fs::path&) {
             // The digest has to go from both databases, since one alone is enough to recognise
             // the file. Each is written in its own dialect, 1 for the patients and 3 for the
             // configuration.
             for (const auto& [database, dialect] :
                  {std::pair{practice.patientsPath, 1}, std::pair{practice.configPath, 3}}) {
                 testing_support::executeSql(
                     database, "update PROJECT1_FINISHED set UNDO_SHA256 = null;\n", dialect);
             }
         },
         "non registrano l'impronta SHA-256 del file per l'annullamento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pair of databases for each case, because the conversion below changes every one it
        // runs on.
        PracticeFixture practice(patientsSql(), configSql());
        practice.open();
        ScriptedInteraction run;
        practice.run(run);
        const fs::path report = *practice.lastReport;
        // Closed so that the case can change the databases from outside the program.
        practice.databases.close();
        c.prepare(practice, renumbering::undoDataFile(report));
        // Taken after the case's own changes, which would otherwise be counted as something the
        // refused undo did.
        const PairRows before = pairRows(practice);
        practice.open();
        ScriptedInteraction undo;
        const std::string message = practice.undoError(undo, report);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("nessun codice è stato cambiato"), std::string::npos) << message;
        // No progress was ever shown, so the refusal came before the work began.
        EXPECT_TRUE(undo.progress.empty());
        practice.databases.close();
        EXPECT_EQ(pairRows(practice), before);
    }
}

// One database's digest is enough to know the file: the other may lack it (its table
// could not be given the column).
TEST(UndoFile, TheConversionsOwnFileIsCarriedOutWithTheDigestOfOneDatabase) {
    PracticeFixture practice(patientsSql(), configSql());
    const std::vector<std::string> patientsBefore = practice.badges();
    // NULL is spelled out, so that a row which lost its code and one which never had any can be
    // told apart in the comparison.
    const std::vector<std::string> ag1Before =
        practice.config("select ID || ':' || coalesce(BADGE, '<null>') from AG1 order by ID");
    practice.open();
    ScriptedInteraction run;
    practice.run(run);
    practice.databases.close();
    // Only the configuration database loses its digest; the patients database still has the one
    // that identifies the file.
    testing_support::executeSql(practice.configPath,
                                "update PROJECT1_FINISHED set UNDO_SHA256 = null;\n", 3);
    practice.open();
    ScriptedInteraction undo;
    practice.undo(undo, *practice.lastReport);
    EXPECT_EQ(undo.ends, std::vector<std::string>{"Finito!"});
    EXPECT_EQ(practice.badges(), patientsBefore);
    // The appointments are compared as well as the patients, since an undo has to bring both back.
    EXPECT_EQ(practice.config("select ID || ':' || coalesce(BADGE, '<null>') from AG1 order by ID"),
              ag1Before);
}

}  // namespace
