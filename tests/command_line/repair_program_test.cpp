// The executable with a configuration database put back from a file copy made
// before the conversion: the run and the check refuse the pair naming the way
// forward, --repair-config --check says what it would do and changes nothing, and
// --repair-config --yes makes the pair whole again.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/practice_fixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildResult;
using testing_support::patientInsertSql;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The steps build on one another: copy, conversion, file put back, refusals, trial repair, real
// repair, final check. The report path printed by the conversion is the input of both repairs, so
// the checks on that first run are fatal while most later ones let the test go on.
TEST(CommandLineRepair, AConfigurationPutBackIsRefusedThenRepairedFromTheReport) {
    testing_support::PracticeFixture practice(
        patientInsertSql(10, 0, "2") + patientInsertSql(20, 0, "1") + patientInsertSql(30, 0, "9"),
        testing_support::settingsRowSql({"A=AG1"}) +
            "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
            "insert into AG1 values (1, '2');\ninsert into AG1 values (2, '9');\n"
            "insert into AG1 values (3, '1');\n");
    // The copy must be taken before the conversion runs, since it has to hold the old codes and no
    // record of that run.
    const fs::path copy = practice.dir.file("Agenda-prima.fdb");
    fs::copy_file(practice.configPath, copy);
    // Both XDG folders point inside the test's own directory, so that a program following these
    // variables keeps its files there and not in the home of whoever runs the tests.
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + (practice.dir.path() / "data").string(),
        "XDG_CONFIG_HOME=" + (practice.dir.path() / "config").string()};
    const std::string program = std::string(PROJECT1_BINARY_DIR) + "/Project1";
    // Puts the same two databases in front of the options of each call, so the steps below differ
    // in nothing but those options.
    auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = {"--patients", practice.patientsPath, "--config",
                                              practice.configPath};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return testing_support::runChild(program, arguments, environment);
    };
    const ChildResult converted = run({"--yes"});
    ASSERT_TRUE(converted.exitedWith(0)) << converted.describe();
    const std::size_t at = converted.out.find("Resoconto: ");
    ASSERT_NE(at, std::string::npos) << converted.out;
    // The label "Resoconto: " is 11 characters long, so the path starts at `at + 11`. Its length
    // is the distance from the label to the end of that line, less the same 11.
    const std::string report =
        converted.out.substr(at + 11, converted.out.find('\n', at) - at - 11);
    const std::string rows = "select ID || '|' || BADGE from AG1 order by ID";
    const std::vector<std::string> convertedRows = practice.config(rows);
    // Patients 10, 20 and 30 get the codes 1, 2 and 3. Appointment 2 held '9', the old code of
    // patient 30, and so ends as 3; appointment 1 goes from '2' to 1 and appointment 3 from '1' to
    // 2.
    ASSERT_EQ(convertedRows, (std::vector<std::string>{"1|1", "2|3", "3|2"}));

    // Put back from the copy.
    fs::copy_file(copy, practice.configPath, fs::copy_options::overwrite_existing);
    const std::vector<std::string> oldRows = {"1|2", "2|9", "3|1"};
    for (const std::vector<std::string>& more :
         {std::vector<std::string>{"--check"}, std::vector<std::string>{"--yes"}}) {
        // The two output streams are joined for the searches below, so the test does not depend on
        // which one carries the refusal.
        const ChildResult refused = run(more);
        EXPECT_TRUE(refused.exitedWith(1)) << refused.describe();
        EXPECT_TRUE(contains(refused.out + refused.err, "Il database di configurazione " +
                                                            practice.configPath +
                                                            " non registra la conversione "))
            << refused.describe();
        EXPECT_TRUE(contains(refused.out + refused.err,
                             "Project1 --repair-config RESOCONTO --patients " +
                                 practice.patientsPath + " --config " + practice.configPath))
            << refused.describe();
        EXPECT_EQ(practice.config(rows), oldRows);
        // The patients database was not put back, so it must still hold the new codes while the
        // appointments hold the old ones.
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:3"}));
    }

    const ChildResult check = run({"--repair-config", report, "--check"});
    EXPECT_TRUE(check.exitedWith(0)) << check.describe();
    // All three appointments hold a code that changes: 2 to 1, 9 to 3 and 1 to 2.
    EXPECT_TRUE(contains(check.out, "Tabella AG1: righe che ricevono il codice: 3\n")) << check.out;
    EXPECT_TRUE(contains(check.out, "Esito: si potrebbe portare.")) << check.out;
    EXPECT_EQ(practice.config(rows), oldRows);

    // The report is passed here after an equals sign and above as a separate argument, so both
    // spellings of the option are exercised.
    const ChildResult repaired = run({"--repair-config=" + report, "--yes"});
    ASSERT_TRUE(repaired.exitedWith(0)) << repaired.describe();
    EXPECT_TRUE(contains(repaired.out, "i due database sono di nuovo una coppia")) << repaired.out;
    // The rows are compared with those read after the real conversion, so the repair must reach
    // the same result as the run itself.
    EXPECT_EQ(practice.config(rows), convertedRows);
    // The pair agrees again: the check would let a run start.
    const ChildResult whole = run({"--check"});
    EXPECT_TRUE(whole.exitedWith(0)) << whole.describe();
    EXPECT_TRUE(contains(whole.out, "si potrebbe avviare")) << whole.out;
}

}  // namespace
