// --backup: a copy of both databases through the services manager once nothing
// refuses the run and before its first change, on the embedded engine and on a
// server, restored with gbak; a copy that fails refuses the run. The executable
// itself: the option on the line, the files named at the end, the check's gbak line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "command_line/database_backup.h"
#include "renumbering/run/renumbering_run.h"
#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/test_server.h"
#include "texts/operator_texts.h"

namespace {

namespace fs = std::filesystem;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::settingsRowSql;

// The codes are out of order on purpose of the check: a run gives patients 10, 20 and 30 the codes
// 1, 2 and 3, so 105 becomes 1, 7 becomes 2 and 33 becomes 3, and no patient keeps the old code.
const std::string kPatients =
    patientInsertSql(10, 0, "105") + patientInsertSql(20, 0, "7") + patientInsertSql(30, 0, "33");
// The settings row names AG1 as a table to follow. Its rows hold the codes of patients 20 and 30,
// so after a run they must read 2 and 3.
const std::string kAgenda = settingsRowSql({"A=AG1"}) +
                            "create table AG1 (ID integer not null primary key, BADGE "
                            "varchar(20));\ninsert into AG1 values (1, '7');\n"
                            "insert into AG1 values (2, '33');\n";
// The state before any run, written "key:code" as the queries below return it. The tests compare
// with it both the restored copies and the databases that a refused run left alone.
const std::vector<std::string> kOldCodes = {"10:105", "20:7", "30:33"};
const std::vector<std::string> kOldRows = {"1:7", "2:33"};

// The pair on the embedded engine, or made through a throwaway server.
struct Practice {
    // Either way the same rows end up in the fixture, so the tests run unchanged on both engines.
    // On the server the databases are created first, and the fixture is then told that they exist
    // and is given their URLs.
    explicit Practice(bool onServer) {
        if (!onServer) {
            fixture = std::make_unique<PracticeFixture>(kPatients, kAgenda);
            return;
        }
        server = std::make_unique<testing_support::TestServer>();
        server->createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() + kPatients);
        server->createDatabase("Agenda.fdb", kAgenda);
        fixture = std::make_unique<PracticeFixture>(
            PracticeFixture::Existing{}, server->url("Pazienti.fdb"), server->url("Agenda.fdb"));
    }
    std::vector<std::string> rows() const {
        return fixture->config("select ID || ':' || BADGE from AG1 order by ID");
    }
    // The run with --backup folder, answered Yes; what it threw, or "".
    std::string runWithBackup(const std::string& folder) {
        // Each call opens the databases again, and both ways out close them, so the caller can
        // query or restore afterwards without the run's connections in the way.
        fixture->open();
        std::ostringstream err;
        // The interaction works on the same databases object as the run. The last argument says
        // that the folder came from the option, as opposed to the setting.
        command_line::BackingUpInteraction interaction(err, true, true, false, fixture->databases,
                                                       folder, texts::BackupFolderFrom::Option);
        renumbering::RenumberingRun run(fixture->databases.runComponents(fixture->journalFolder()),
                                        interaction);
        try {
            run.execute();
        } catch (const std::exception& error) {
            fixture->databases.close();
            return error.what();
        }
        fixture->databases.close();
        // The interaction and the run are local, so what the tests need from them is kept in the
        // members. After a failure these stay as they were, empty in a new Practice.
        lines = interaction.backupLines();
        report = run.reportPath();
        return "";
    }

    // Declared before the fixture, and so destroyed after it: the server is still there while the
    // fixture that uses its databases is torn down. It stays null on the embedded engine.
    std::unique_ptr<testing_support::TestServer> server;
    std::unique_ptr<PracticeFixture> fixture;
    std::vector<std::string> lines;
    std::optional<fs::path> report;
};

// Opened in binary mode so that line ends arrive unchanged; the report is searched for a line that
// ends in CR LF.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Backup, ARunTakesTwoCopiesThatRestoreToTheDatabasesBeforeTheRun) {
    for (const bool onServer : {false, true}) {
        SCOPED_TRACE(onServer ? "server" : "embedded");
        Practice practice(onServer);
        const testing_support::TempDir folder;
        // An empty string means that the run ended without an exception. Anything else is the
        // error's text, which the failed comparison prints, and the rest of the test would make no
        // sense.
        ASSERT_EQ(practice.runWithBackup(folder.path().string()), "");
        EXPECT_EQ(practice.fixture->badges(), (std::vector<std::string>{"10:1", "20:2", "30:3"}));
        EXPECT_EQ(practice.rows(), (std::vector<std::string>{"1:2", "2:3"}));

        std::vector<fs::path> copies;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            copies.push_back(entry.path());
        }
        // A directory is listed in no particular order, so the names are sorted before they are
        // taken by index.
        std::sort(copies.begin(), copies.end());
        ASSERT_EQ(copies.size(), 2U);
        // Agenda sorts before Pazienti; each named at the end and in the report.
        EXPECT_EQ(copies[0].filename().string().rfind("Agenda-", 0), 0U) << copies[0];
        EXPECT_EQ(copies[1].filename().string().rfind("Pazienti-", 0), 0U) << copies[1];
        // The lines name the patients' copy first, the reverse of the sorted order, hence index 1
        // before index 0.
        EXPECT_EQ(practice.lines, (std::vector<std::string>{
                                      texts::backupLine(texts::kPatientsSide, copies[1].string()),
                                      texts::backupLine(texts::kConfigSide, copies[0].string())}));
        ASSERT_TRUE(practice.report);
        EXPECT_TRUE(contains(
            fileText(*practice.report),
            "Copia di sicurezza del database dei pazienti;" + copies[1].string() + "\r\n"));

        // The restored databases go into the same folder as the copies, which is possible only
        // because the folder was listed and counted before.
        const fs::path patients = folder.file("restored-patients.fdb");
        const fs::path config = folder.file("restored-config.fdb");
        testing_support::restoreBackup(copies[1], patients);
        testing_support::restoreBackup(copies[0], config);
        // The live databases already hold the new codes, as checked above, so the old ones can
        // come only from copies taken before the first change.
        EXPECT_EQ(testing_support::queryRows(
                      patients.string(),
                      "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1"),
                  kOldCodes);
        EXPECT_EQ(testing_support::queryRows(config.string(),
                                             "select ID || ':' || BADGE from AG1 order by ID"),
                  kOldRows);
        // The run left no record of itself behind in what was copied.
        EXPECT_EQ(testing_support::queryRows(config.string(),
                                             "select count(*) from RDB$RELATIONS where "
                                             "RDB$SYSTEM_FLAG = 0"),
                  (std::vector<std::string>{"2"}));
    }
}

// Two folders that cannot take a copy, on each engine: one that does not exist, and one whose
// parent is an ordinary file, so that it could not be created either.
TEST(Backup, ACopyThatCannotBeWrittenRefusesTheRunAndChangesNothing) {
    for (const bool onServer : {false, true}) {
        const testing_support::TempDir dir;
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(dir.file("file")) << "x";
        for (const fs::path& folder : {dir.file("missing"), dir.file("file") / "under"}) {
            SCOPED_TRACE(std::string(onServer ? "server " : "embedded ") + folder.string());
            // A new pair for each folder, so that a change made by one refused run could not be
            // mistaken for the effect of the next.
            Practice practice(onServer);
            const std::string error = practice.runWithBackup(folder.string());
            // The refusal names the side, the database and the folder. The patients' copy is the
            // first one tried, so it is always the one reported here.
            EXPECT_TRUE(contains(error, "La copia di sicurezza del database dei pazienti " +
                                            practice.fixture->patientsPath + " in " +
                                            folder.string()))
                << error;
            EXPECT_TRUE(contains(error, "nessun codice è stato cambiato")) << error;
            EXPECT_EQ(practice.fixture->badges(), kOldCodes);
            EXPECT_EQ(practice.rows(), kOldRows);
            // The run must not create the folder it was given: a mistyped path is refused instead
            // of being filled.
            EXPECT_FALSE(fs::exists(folder));
            // Nothing recorded: the journal folder was not even made.
            EXPECT_FALSE(fs::exists(practice.fixture->journalFolder()));
        }
    }
}

// Only the text of the commands is built: the databases are named but never opened. The host and
// port move from the name to the services manager's address, the path stays as the server knows
// it, and the copy goes beside the database.
TEST(Backup, TheSuggestedCommandsReachEachDatabaseAsItIsNamed) {
    renumbering::PracticeDatabases databases;
    // Only the user reaches the commands; the expected text has no password. The user's name
    // contains a space and must come out quoted, as must the second path, while the first path
    // needs no quotes.
    databases.setCredentials({"user_name=Dott Rossi", "password=segreta"});
    databases.setDatabaseNames("127.0.0.1/3051:/dati/Pazienti.fdb",
                               "srv:C:\\Tirvo\\Data Base\\Agenda.GDB");
    std::tm moment{};
    // The month is left at 0, which is January, and the time at midnight, so the stamp is
    // 20260102-000000.
    moment.tm_year = 2026 - 1900;
    moment.tm_mday = 2;
    EXPECT_EQ(command_line::gbakCommands(databases, moment),
              "gbak -b -se 127.0.0.1/3051:service_mgr -user 'Dott Rossi' /dati/Pazienti.fdb "
              "/dati/Pazienti-20260102-000000.fbk && gbak -b -se srv:service_mgr -user 'Dott "
              "Rossi' 'C:\\Tirvo\\Data Base\\Agenda.GDB' "
              "'C:\\Tirvo\\Data Base\\Agenda-20260102-000000.fbk'");
}

// The built executable, run as a child process by the tests below; the build supplies its folder
// in the macro.
const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

// The check runs first and changes nothing, so the conversion after it starts from the same
// databases.
TEST(Backup, TheProgramNamesItsCopiesAndTheCheckEndsWithTheGbakCommands) {
    PracticeFixture practice(kPatients, kAgenda);
    const testing_support::TempDir folder;
    // The child's data and configuration folders are placed under the fixture's own, so the test
    // neither reads nor writes those of the user who runs it.
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + (practice.dir.path() / "data").string(),
        "XDG_CONFIG_HOME=" + (practice.dir.path() / "config").string()};
    const std::vector<std::string> databases = {"--patients", practice.patientsPath, "--config",
                                                practice.configPath};

    std::vector<std::string> check = databases;
    check.push_back("--check");
    const testing_support::ChildResult checked =
        testing_support::runChild(kProgram, check, environment);
    ASSERT_TRUE(checked.exitedWith(0)) << checked.describe();
    // The last line; the delivered credentials' user, never a password.
    const std::string last =
        checked.out.substr(checked.out.rfind('\n', checked.out.size() - 2) + 1);
    // The file name goes on with the time of the child's run, which the test cannot know, so the
    // comparison stops just before it.
    const std::string stem = (practice.dir.path() / "Pazienti-").string();
    EXPECT_EQ(last.rfind("Copia di sicurezza consigliata prima della conversione (o con --backup "
                         "CARTELLA): gbak -b -user sysdba " +
                             practice.patientsPath + " " + stem,
                         0),
              0U)
        << last;
    // One line carries both commands, joined by "&&" so that the second runs only if the first
    // succeeded. On the embedded engine there is no -se address.
    EXPECT_TRUE(contains(last, ".fbk && gbak -b -user sysdba " + practice.configPath + " " +
                                   (practice.dir.path() / "Agenda-").string()))
        << last;
    EXPECT_FALSE(contains(last, "quintafox")) << last;

    // The --yes option answers the confirmation in advance, since nobody is at the child's
    // keyboard.
    std::vector<std::string> run = databases;
    run.insert(run.end(), {"--yes", "--backup", folder.path().string()});
    const testing_support::ChildResult result =
        testing_support::runChild(kProgram, run, environment);
    ASSERT_TRUE(result.exitedWith(0)) << result.describe();
    EXPECT_TRUE(contains(result.out, "Copia di sicurezza del database dei pazienti: " +
                                         (folder.path() / "Pazienti-").string()))
        << result.out;
    EXPECT_TRUE(contains(result.out, "Copia di sicurezza del database di configurazione: " +
                                         (folder.path() / "Agenda-").string()))
        << result.out;
    // One copy for each database and nothing else: no temporary or partial file stays in the
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace

// A backup folder in the user's setting: every run takes its copies there, as with
// --backup, which names another folder when given.
TEST(Backup, TheSettingsBackupFolderTakesTheCopiesOfEveryRun) {
    PracticeFixture practice(kPatients, kAgenda);
    const testing_support::TempDir folder;
    const testing_support::TempDir other;
    // The program looks for its settings in a folder of its own under XDG_CONFIG_HOME, which the
    // environment below points at this same "config" folder.
    const fs::path settings = practice.dir.path() / "config" / "Project1";
    fs::create_directories(settings);
    const fs::path setting = settings / "Project1.credentials";
    std::ofstream(setting) << "user_name=sysdba\npassword=x\nbackup_folder="
                           << folder.path().string() << "\n";
    // The file holds a password, so it is made readable and writable by its owner alone before the
    // program first reads it.
    fs::permissions(setting, fs::perms::owner_read | fs::perms::owner_write);
    const std::vector<std::string> environment = {
        "XDG_DATA_HOME=" + (practice.dir.path() / "data").string(),
        "XDG_CONFIG_HOME=" + (practice.dir.path() / "config").string()};
    const std::vector<std::string> databases = {"--patients", practice.patientsPath, "--config",
                                                practice.configPath, "--yes"};
    // Counts the entries of a folder; a run that took its copies adds two.
    const auto copies = [](const fs::path& where) {
        return std::distance(fs::directory_iterator(where), fs::directory_iterator());
    };
    // The check says where a run will take its copies, not how to take them by hand.
    std::vector<std::string> checking = databases;
    // Replaces --yes, which must therefore stay the last of the shared arguments.
    checking.back() = "--check";
    const testing_support::ChildResult checked =
        testing_support::runChild(kProgram, checking, environment);
    ASSERT_TRUE(checked.exitedWith(0)) << checked.describe();
    EXPECT_TRUE(contains(checked.out, texts::backupAnnounced(folder.path().string())))
        << checked.out;
    // With a backup folder set, the advice to run gbak by hand, which ends the check in the test
    // above, must not appear.
    EXPECT_FALSE(contains(checked.out, "gbak")) << checked.out;

    // No --backup among the arguments: the folder can come only from the setting.
    const testing_support::ChildResult result =
        testing_support::runChild(kProgram, databases, environment);
    ASSERT_TRUE(result.exitedWith(0)) << result.describe();
    EXPECT_TRUE(contains(result.out, "Copia di sicurezza del database dei pazienti: " +
                                         (folder.path() / "Pazienti-").string()))
        << result.out;
    EXPECT_EQ(copies(folder.path()), 2);

    // The option wins over the setting for this run. The copies go to the other folder alone, so
    // the setting's folder still counts 2. The databases are already renumbered by now, and copies
    // are taken all the same.
    std::vector<std::string> elsewhere = databases;
    elsewhere.insert(elsewhere.end(), {"--backup", other.path().string()});
    const testing_support::ChildResult again =
        testing_support::runChild(kProgram, elsewhere, environment);
    ASSERT_TRUE(again.exitedWith(0)) << again.describe();
    EXPECT_EQ(copies(folder.path()), 2);
    EXPECT_EQ(copies(other.path()), 2);

    // The setting's folder gone: the refusal names the setting's line, not --backup, in
    // the command line's words.
    std::ofstream(setting) << "user_name=sysdba\npassword=x\nbackup_folder="
                           << (folder.path() / "gone").string() << "\n";
    // The setting was rewritten to name a folder that does not exist, and the arguments are those
    // of the first run, so the refusal can come only from that line.
    const testing_support::ChildResult refused =
        testing_support::runChild(kProgram, databases, environment);
    EXPECT_TRUE(refused.exitedWith(1)) << refused.describe();
    EXPECT_TRUE(contains(refused.err,
                         "riga backup_folder= del file delle credenziali) non esiste: "
                         "crearla, o indicarne un'altra in quella riga, poi avviare "
                         "di nuovo il comando"))
        << refused.err;
    EXPECT_FALSE(contains(refused.err, "--backup")) << refused.err;
    EXPECT_FALSE(contains(refused.err, "Esegui")) << refused.err;
    // Still the two copies of the first run: the refused one did not fall back to the folder used
    // before.
    EXPECT_EQ(copies(folder.path()), 2);
}
