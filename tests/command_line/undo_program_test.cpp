// The real executable undoing a conversion from its report: --undo --check says what
// the undo would do and changes nothing; --undo gives the old codes back.

#include <gtest/gtest.h>

#include <filesystem>

#include "command_line/arguments.h"
#include "support/child_process.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::patientInsertSql;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One conversion is carried through five later steps on the same two databases: a check, a refused
// check, the undo and a second undo, with a patient's code altered and put back between them. Each
// step starts from what the one before left, so the order matters, and ASSERT stops the test where
// later steps would have nothing valid to work on.
TEST(CommandLineUndo, CheckChangesNothingThenTheUndoGivesTheOldCodesBack) {
    // The run turns code 2 into 1, 1 into 2 and 9 into 3. Patients 10 and 20 therefore swap codes,
    // and appointment row 2 ends up with the same "3" that row 3 held from the start.
    testing_support::PracticeFixture practice(
        patientInsertSql(10, 0, "2") + patientInsertSql(20, 0, "1") + patientInsertSql(30, 0, "9"),
        testing_support::settingsRowSql({"A=AG1"}) +
            "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
            "insert into AG1 values (1, '2');\ninsert into AG1 values (2, '9');\n"
            "insert into AG1 values (3, '3');\n");
    // Both folders lie inside the fixture's own directory, and every run gets the same ones, so
    // the later runs find the data the conversion left there.
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + (practice.dir.path() / "data").string(),
        "XDG_CONFIG_HOME=" + (practice.dir.path() / "config").string()};
    const std::string program = std::string(PROJECT1_BINARY_DIR) + "/Project1";
    // Puts the database pair before the options of each step, so a step names only what differs.
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = {"--patients", practice.patientsPath, "--config",
                                              practice.configPath};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return testing_support::runChild(program, arguments, environment);
    };
    const ChildResult converted = run({"--yes"});
    ASSERT_TRUE(converted.exitedWith(0)) << converted.describe();
    const std::size_t at = converted.out.find("Resoconto: ");
    // Without this stop a missing label would go unnoticed: npos + 11 wraps around to 10, and the
    // path would be cut from unrelated text.
    ASSERT_NE(at, std::string::npos) << converted.out;
    // The label "Resoconto: " is 11 characters long; the path runs from just after it to the end
    // of that line.
    const std::string report =
        converted.out.substr(at + 11, converted.out.find('\n', at) - at - 11);
    const std::vector<std::string> afterRun = {"10:1", "20:2", "30:3"};
    const std::vector<std::string> rowsAfterRun = {"1|1", "2|3", "3|3"};
    ASSERT_EQ(practice.badges(), afterRun);
    // Each row comes back as one string, such as "2|3" for row 2 with code 3, in ID order so the
    // lists can be compared directly.
    ASSERT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"), rowsAfterRun);

    const ChildResult check = run({"--undo", report, "--check"});
    EXPECT_TRUE(check.exitedWith(0)) << check.describe();
    EXPECT_TRUE(contains(check.out, "Annullamento della conversione ")) << check.out;
    EXPECT_TRUE(contains(check.out, "Pazienti da riportare al codice di prima: 3\n")) << check.out;
    // In the undo's words from its first line to its last.
    EXPECT_EQ(
        check.out.rfind("Verifica prima dell'annullamento: nessun dato è stato cambiato.\n", 0), 0U)
        << check.out;
    EXPECT_TRUE(contains(check.out, "Esito: l'annullamento si potrebbe avviare.\n")) << check.out;
    // The leading newline makes the text count only at the start of a line.
    EXPECT_TRUE(contains(check.out, "\nCopia di sicurezza consigliata prima dell'annullamento "))
        << check.out;
    EXPECT_EQ(practice.badges(), afterRun);
    EXPECT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"), rowsAfterRun);

    // A patient who holds neither of its codes refuses the undo, in its own words.
    testing_support::executeSql(practice.patientsPath,
                                "update ANAGRAFICA set BADGE = '77' where CODICE_CLIENTE = 10", 1);
    const ChildResult refused = run({"--undo", report, "--check"});
    // Even with --check the exit status tells the outcome: 0 when the undo could start, 1 when it
    // would be refused.
    EXPECT_TRUE(refused.exitedWith(1)) << refused.describe();
    EXPECT_TRUE(contains(refused.out, "Esito: l'annullamento verrebbe rifiutato:\n"))
        << refused.out;
    // Gives patient 10 the converted code again, since the real undo below needs the state the run
    // left.
    testing_support::executeSql(practice.patientsPath,
                                "update ANAGRAFICA set BADGE = '1' where CODICE_CLIENTE = 10", 1);
    ASSERT_EQ(practice.badges(), afterRun);

    // The report is joined with "=" here and passed as a separate argument elsewhere, so both
    // spellings are exercised.
    const ChildResult undo = run({"--undo=" + report, "--yes"});
    ASSERT_TRUE(undo.exitedWith(0)) << undo.describe();
    EXPECT_TRUE(contains(undo.out, "Finito!\n")) << undo.out;
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:2", "20:1", "30:9"}));
    // Row 3 held "3" before the conversion, which no patient had.
    EXPECT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"),
              (std::vector<std::string>{"1|2", "2|9", "3|3"}));

    // Twice is refused, before the question, and changes nothing.
    const ChildResult again = run({"--undo", report, "--yes"});
    EXPECT_TRUE(again.exitedWith(1)) << again.describe();
    EXPECT_TRUE(contains(again.err, "è già stata annullata")) << again.err;
    EXPECT_FALSE(contains(again.err, "Annullare la conversione?")) << again.err;
    EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:2", "20:1", "30:9"}));
}

// Calls the parser directly, without starting the program.
TEST(CommandLineUndo, TheReportIsAnOptionWithAValue) {
    EXPECT_EQ(
        command_line::parseArguments({"--patients", "a", "--config", "b", "--undo", "r.csv"}).undo,
        "r.csv");
    // Here --undo comes last, so no argument is left to be its value.
    EXPECT_THROW(command_line::parseArguments({"--patients", "a", "--config", "b", "--undo"}),
                 command_line::UsageError);
}

}  // namespace
