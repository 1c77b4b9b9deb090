// The command line's own pieces without a database: the arguments, the progress
// meter's texts, the error text.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "command_line/arguments.h"
#include "command_line/command_line.h"
#include "command_line/database_backup.h"
#include "command_line/progress_meter.h"
#include "command_line/terminal_interaction.h"
#include "renumbering/form/database_backup.h"

namespace {

using command_line::Options;
using command_line::parseArguments;
using command_line::UsageError;

// Covers both ways to give a value, as the next argument or after an equals sign, then the
// defaults, the flags and the options that need no databases.
TEST(Arguments, TakesEachOptionInEitherForm) {
    const Options options =
        parseArguments({"--patients", "host/3051:/dati/Pazienti.fdb", "--config=C:\\Agenda.fdb",
                        "--no-appointments", "--yes", "--backup", "/copie"});
    EXPECT_EQ(options.patients, "host/3051:/dati/Pazienti.fdb");
    EXPECT_EQ(options.config, "C:\\Agenda.fdb");
    EXPECT_EQ(options.backup, "/copie");
    EXPECT_FALSE(options.appointments);
    EXPECT_TRUE(options.yes);
    // The two databases alone, in the other order, leave every other option at its default:
    // appointments are on until --no-appointments turns them off, and the rest are false or empty.
    const Options plain = parseArguments({"--config", "b", "--patients", "a"});
    EXPECT_TRUE(plain.appointments);
    EXPECT_FALSE(plain.check || plain.yes || plain.help || plain.version);
    EXPECT_TRUE(plain.backup.empty());
    EXPECT_TRUE(parseArguments({"--config", "b", "--patients", "a", "--check"}).check);
    EXPECT_TRUE(parseArguments({"--help"}).help);
    EXPECT_TRUE(parseArguments({"-h"}).help);
    // Help and version do without the databases that any other run requires, and --version is
    // accepted even beside --check.
    EXPECT_TRUE(parseArguments({"--version", "--check"}).version);
    EXPECT_TRUE(parseArguments({"-V"}).version);
    // The short and the long form are one option, so giving both is refused just as a repetition
    // is.
    EXPECT_THROW(parseArguments({"-h", "--help"}), UsageError);
    const Options repair =
        parseArguments({"--patients", "a", "--config", "b", "--repair-config", "r.csv", "--check"});
    EXPECT_EQ(repair.repairConfig, "r.csv");
    EXPECT_EQ(parseArguments({"--patients", "a", "--config", "b", "--repair-patients=r.annulla"})
                  .repairPatients,
              "r.annulla");
}

// Each refusal must be a UsageError whose text tells the operator which option is at fault. The
// message in a case is only a fragment, looked for anywhere in the error's text.
TEST(Arguments, RefusesWhatItCannotUnderstand) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A value is missing in three ways: nothing follows the option, another option follows it, or
    // the text after the equals sign is empty. So in "--patients --config b" the error names
    // --patients and does not take "--config" as a database. Most other cases give both databases,
    // so that the refusal comes from the option under test and not from a missing database.
    const std::vector<Case> cases = {
        {{"--patients", "a"}, "manca --config DATABASE"},
        {{"--config", "b", "--check"}, "manca --patients DATABASE"},
        {{"--patients", "a", "--config"}, "manca il valore di --config"},
        {{"--patients", "--config", "b"}, "manca il valore di --patients"},
        {{"--patients=", "--config", "b"}, "manca il valore di --patients"},
        {{"--patients", "a", "--config", "b", "--patients", "c"}, "opzione --patients ripetuta"},
        {{"--patients", "a", "--config", "b", "--yes", "--yes"}, "opzione --yes ripetuta"},
        {{"--patients", "a", "--config", "b", "--check=1"}, "l'opzione --check non vuole"},
        {{"--patients", "a", "--config", "b", "--force"}, "opzione sconosciuta --force"},
        {{"--patients", "a", "--config", "b", "c"}, "argomento inatteso c"},
        {{"--patients", "a", "--config", "b", "--backup"}, "manca il valore di --backup"},
        {{"--patients", "a", "--config", "b", "--check", "--backup", "x"},
         "--backup non si usa con --check"},
        {{"--patients", "a", "--config", "b", "--undo", "r.csv", "--no-appointments"},
         "--no-appointments non si usa con --undo"},
        {{"--patients", "a", "--config", "b", "--undo", "r.csv", "--repair-config", "r.csv"},
         "si usano uno alla volta"},
        {{"--patients", "a", "--config", "b", "--repair-config", "r", "--repair-patients", "r"},
         "si usano uno alla volta"},
        {{"--patients", "a", "--config", "b", "--repair-patients", "r", "--backup", "x"},
         "non si usano con --backup né con --no-appointments"},
        {{"--patients", "a", "--config", "b", "--repair-config", "r", "--no-appointments"},
         "non si usano con --backup né con --no-appointments"},
        {{"--init-credentials", "--check"}, "--init-credentials si usa da solo"},
        {{"--yes", "--init-credentials"}, "--init-credentials si usa da solo"},
        {{"--init-credentials", "--undo", "r.csv"}, "--init-credentials si usa da solo"},
    };
    for (const Case& c : cases) {
        try {
            parseArguments(c.arguments);
            // Reached only when the arguments were accepted. An exception of another type is not
            // caught here and fails the test too.
            ADD_FAILURE() << "accepted: " << testing::PrintToString(c.arguments);
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Backup, AFileIsNamedByTheDatabaseAndTheTimeInTheFolderWithItsOwnSeparator) {
    std::tm moment{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026 and the stamp
    // reads 20261219-070509, with hour, minute and second padded to two digits.
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 19;
    moment.tm_hour = 7;
    moment.tm_min = 5;
    moment.tm_sec = 9;
    struct Case {
        const char* database;
        const char* folder;
        int attempt;
        const char* file;
    };
    // The separator follows the folder and not the database: a Windows database copied to "/tmp/"
    // gets a slash. A separator already at the folder's end is not doubled. The server prefix and
    // the extension, in either case, are dropped from the name, and a second attempt adds "-2" so
    // that it differs from the first.
    for (const Case& c : std::initializer_list<Case>{
             {"/dati/Pazienti.fdb", "/copie", 1, "/copie/Pazienti-20261219-070509.fbk"},
             {"srv/3051:C:\\Dati\\Agenda.GDB", "D:\\Copie\\", 1,
              "D:\\Copie\\Agenda-20261219-070509.fbk"},
             {"srv:/d/Agenda", "D:\\Copie", 2, "D:\\Copie\\Agenda-20261219-070509-2.fbk"},
             {"C:\\Tirvo\\Pazienti.GDB", "/tmp/", 1, "/tmp/Pazienti-20261219-070509.fbk"},
         }) {
        EXPECT_EQ(renumbering::backupFileName(c.database, c.folder, moment, c.attempt), c.file);
    }
}

// The arguments are the position, the total, the records done in the measured time, and the
// seconds. Here 10 records in 4 seconds give 2,5/s, the 30 left need 12 seconds, and a quarter of
// 30 cells is 7.5, drawn as 7.
TEST(ProgressMeter, BarAndLinesGiveCountRateAndTimeLeft) {
    EXPECT_EQ(command_line::progressBar(0, 40, 0, 0.0),
              "[------------------------------]  0/40 pazienti");
    EXPECT_EQ(command_line::progressBar(10, 40, 10, 4.0),
              "[#######-----------------------]  10/40 pazienti  2,5/s  rimane 0:12");
    // The rate comes from the third argument, not from the position: 999 in 9.99 seconds is 100/s,
    // and the 4000 left take 40 seconds. A rate this high is written without decimals.
    EXPECT_EQ(command_line::progressLine(1000, 5000, 999, 9.99),
              "Pazienti 1000/5000, 100/s, rimane 0:40");
    // At one a second the 89999 left take 24:59:59, so the hours run past a day's worth without
    // turning into days.
    EXPECT_EQ(command_line::progressLine(1, 90000, 1, 1.0),
              "Pazienti 1/90000, 1,0/s, rimane 24:59:59");

    // Off a terminal: plain lines, at most one a second (the first at once), and
    // always the last count: N/N at the end, or where the run stopped.
    for (const std::size_t last : {std::size_t{50}, std::size_t{30}}) {
        // The loop ends well within a second, so only the first count and the last are written:
        // two lines in all. With 50 the end is reached and must not appear twice; with 30 the last
        // count shows where the run stopped.
        std::ostringstream log;
        command_line::ProgressMeter meter(log, false);
        for (std::size_t done = 1; done <= last; ++done) {
            meter.update(done, 50);
        }
        meter.finish();
        const std::string lines = log.str();
        EXPECT_EQ(lines.rfind("Pazienti 1/50\n", 0), 0U) << lines;
        const std::string end = "\nPazienti " + std::to_string(last) + "/50";
        EXPECT_NE(lines.find(end), std::string::npos) << lines;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    }
}

// Case, surrounding spaces and the accent do not matter, but the whole answer must match: "sino"
// begins with "si" and is still a no. An empty answer, as from Enter alone, is a no, and so are
// the English words.
TEST(TerminalAnswers, OnlyYesInItalianStartsTheRun) {
    for (const char* yes : {"s", "S", "si", " Si ", "sì", "SÌ"}) {
        EXPECT_TRUE(command_line::isYes(yes)) << yes;
    }
    for (const char* no : {"", "n", "no", "y", "yes", "sino", "s s"}) {
        EXPECT_FALSE(command_line::isYes(no)) << no;
    }
}

// A full stop is added after a letter or a digit, including an accented letter that takes more
// than one byte, but not after a full stop or a closing bracket. CR LF becomes a single LF, and an
// empty text stays empty.
TEST(ErrorText, AsTheErrorBoxWithLineEndsForATerminal) {
    EXPECT_EQ(command_line::errorText("Tabella AG1 non trovata"), "Tabella AG1 non trovata.");
    EXPECT_EQ(command_line::errorText("Fine."), "Fine.");
    EXPECT_EQ(command_line::errorText("prima\r\nseconda (1)"), "prima\nseconda (1)");
    EXPECT_EQ(command_line::errorText("codice 7"), "codice 7.");
    EXPECT_EQ(command_line::errorText("è così"), "è così.");
    EXPECT_EQ(command_line::errorText(""), "");
}

}  // namespace
