// One database of a pair put back from a backup or a file copy made before a
// conversion or an undo: gbak restores of the copies that --backup took, and plain
// copies of the files, on a throwaway server. The run and the check refuse the pair
// before any change, saying which database lacks which run, and both databases stay
// as they were, row by row.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/database_backup.h"
#include "renumbering/records/undo_data.h"
#include "renumbering/run/renumbering_run.h"
#include "renumbering/run/run_check.h"
#include "renumbering/undo/pair_repair.h"
#include "support/child_process.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/test_server.h"
#include "support/thrown_message.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PracticeFixture;
using testing_support::ScriptedInteraction;

// Each new code is another patient's old one, as in most practices.
const std::string kPatients = testing_support::patientInsertSql(10, 0, "105") +
                              testing_support::patientInsertSql(20, 0, "7") +
                              testing_support::patientInsertSql(30, 0, "33") +
                              testing_support::patientInsertSql(40, 0, "2");
// Appointments 1 to 4 each hold the old code of one patient: '7' is patient 20, '33' is 30, '105'
// is 10 and '2' is 40. Appointment 5 holds '99', which belongs to nobody, so a conversion has to
// leave it alone.
const std::string kAgenda = testing_support::settingsRowSql({"A=AG1"}) +
                            "create table AG1 (ID integer not null primary key, BADGE "
                            "varchar(20));\n"
                            "insert into AG1 values (1, '7');\ninsert into AG1 values (2, '33');\n"
                            "insert into AG1 values (3, '105');\ninsert into AG1 values (4, '2');\n"
                            "insert into AG1 values (5, '99');\n";

// Owns the throwaway server with the live pair, Pazienti.fdb and Agenda.fdb, and makes the copies,
// runs, checks and repairs on it. Its methods take bare file names, so a test can pair any
// patients database with any configuration. Those that open a fixture close it before returning,
// which leaves the databases free for the next step or file copy.
struct Server {
    Server() {
        server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() + kPatients);
        server.createDatabase("Agenda.fdb", kAgenda);
    }
    std::string url(const std::string& file) const { return server.url(file); }

    // Both databases' rows, the program's own tables included where they are.
    std::vector<std::string> rows(const std::string& patients, const std::string& config) const {
        std::vector<std::string> all = testing_support::queryRows(
            url(patients), "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1");
        // The "AG1 " prefix keeps appointment rows apart from patient rows in the one list: "AG1
        // 1:7" against "10:105".
        for (const std::string& row : testing_support::queryRows(
                 url(config), "select ID || ':' || BADGE from AG1 order by ID")) {
            all.push_back("AG1 " + row);
        }
        for (const std::string& file : {patients, config}) {
            // A database that has seen no run may lack these tables, and selecting from a missing
            // table is an error in Firebird, so the system catalogue is asked first. Including
            // their rows lets a before and after comparison also notice a run recorded by mistake,
            // not just a changed code.
            for (const char* table : {"PROJECT1_RUN", "PROJECT1_FINISHED"}) {
                const std::vector<std::string> exists = testing_support::queryRows(
                    url(file), std::string("select count(*) from RDB$RELATIONS where "
                                           "RDB$RELATION_NAME = '") +
                                   table + "'");
                if (exists.front() == "1") {
                    for (const std::string& row : testing_support::queryRows(
                             url(file), std::string("select * from ") + table)) {
                        // File and table name go in front of the row, so the same record in the
                        // two databases gives two different lines.
                        std::string line = file;
                        line += " ";
                        line += table;
                        line += " " + row;
                        all.push_back(std::move(line));
                    }
                }
            }
        }
        return all;
    }

    // A conversion, or the undo of `report`, on the live pair, with --backup into a
    // folder of its own; the report, and the two copies as patients then config.
    fs::path runWithBackup(const std::optional<fs::path>& report, std::vector<fs::path>& copies) {
        // The counter goes up before use, giving copie-1, copie-2 and so on. With a new folder for
        // each run, the search below cannot pick up the copies of an earlier one.
        const fs::path folder = dir.path() / ("copie-" + std::to_string(++runs));
        fs::create_directory(folder);
        PracticeFixture fixture(PracticeFixture::Existing{}, url("Pazienti.fdb"),
                                url("Agenda.fdb"));
        fixture.open();
        std::ostringstream err;
        command_line::BackingUpInteraction interaction(err, true, true, false, fixture.databases,
                                                       folder.string(),
                                                       texts::BackupFolderFrom::Option);
        const renumbering::RunComponents components =
            fixture.databases.runComponents(dir.path() / "journal");
        // Stays empty for a conversion. With a report, it holds the undo data read from it, and
        // its presence selects the constructor of the run below.
        std::optional<renumbering::UndoData> data;
        if (report) {
            data = renumbering::readUndoData(*report);
        }
        renumbering::RenumberingRun run =
            data ? renumbering::RenumberingRun(components, interaction, *data)
                 : renumbering::RenumberingRun(components, interaction);
        run.execute();
        fixture.databases.close();
        // The caller's list is replaced, not extended: after an undo, copies[0] and copies[1] are
        // the undo's copies and those of the conversion are gone from it. Restore what is needed
        // from the earlier ones before running again.
        copies.clear();
        // A directory is listed in no specified order, so the outer loop over the name stems is
        // what puts the patients copy first and the configuration copy second.
        for (const char* stem : {"Pazienti-", "Agenda-"}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                // A search from the end limited to position 0 matches at the start of the name
                // alone.
                if (entry.path().filename().string().rfind(stem, 0) == 0) {
                    copies.push_back(entry.path());
                }
            }
        }
        // GoogleTest's fatal assertions need a function returning void, so this one cannot stop
        // the test. That is why callers assert the size again before they index the list.
        EXPECT_EQ(copies.size(), 2U);
        // Throws if the run left no report path, which ends the test here instead of handing on an
        // empty path.
        return run.reportPath().value();
    }
    // A database put back from a --backup copy, under a name of its own.
    void restore(const fs::path& copy, const std::string& file) const {
        // The copy is named by its full path, while the restored database goes into the server's
        // data folder, where url() can then address it by its bare name.
        testing_support::restoreBackup(copy, server.dataDir() / file);
    }
    // Without an overwrite option copy_file throws if the target exists, so every copy in a test
    // needs a name not used before.
    void copyFile(const std::string& from, const std::string& to) const {
        fs::copy_file(server.dataDir() / from, server.dataDir() / to);
    }

    // What the run says of the pair (it must refuse before the question), and what
    // the check says would refuse it.
    std::string runRefusal(const std::string& patients, const std::string& config) const {
        PracticeFixture fixture(PracticeFixture::Existing{}, url(patients), url(config));
        fixture.open();
        ScriptedInteraction interaction;
        std::string error = fixture.runError(interaction);
        // No confirmation asked means that the refusal came before the question, and not after
        // somebody had already agreed to the run.
        EXPECT_EQ(interaction.confirmations, 0);
        fixture.databases.close();
        return error;
    }
    std::vector<std::string> checkRefusals(const std::string& patients,
                                           const std::string& config) const {
        PracticeFixture fixture(PracticeFixture::Existing{}, url(patients), url(config));
        fixture.open();
        // The check gets a folder of its own, apart from the "journal" folder that the runs and
        // repairs share.
        const renumbering::RunCheck check =
            renumbering::checkRun(fixture.databases.runComponents(dir.path() / "check"), true);
        fixture.databases.close();
        // An empty list means that the check found nothing to refuse, which is how the tests
        // recognise a pair that agrees.
        return check.plan.refusalMessages();
    }

    // Carries into the database put back what it lacks, from the report's undo file:
    // what the repair says it did, or the refusal's message.
    std::string repair(const std::string& patients, const std::string& config,
                       renumbering::RepairedSide side, const fs::path& report) const {
        PracticeFixture fixture(PracticeFixture::Existing{}, url(patients), url(config));
        fixture.open();
        const renumbering::UndoData data = renumbering::readUndoData(report);
        std::string text;
        // The message of an exception is caught here, so the databases are still closed after a
        // refused repair. If the repair throws, `text` is never assigned and the error is returned
        // in its place; callers therefore look at one string in both cases.
        const std::string error = testing_support::thrownMessage([&] {
            text = renumbering::repairText(
                renumbering::repairPair(fixture.databases.runComponents(dir.path() / "journal"),
                                        data, side, true),
                true);
        });
        fixture.databases.close();
        return error.empty() ? text : error;
    }
    void execute(const std::string& file, const std::string& sql) const {
        testing_support::executeSql(url(file), sql);
    }

    testing_support::TestServer server;
    testing_support::TempDir dir;
    // Numbers the backup folders of runWithBackup.
    int runs = 0;
};

// Looks at position 0 alone, so text that contains `start` further on does not count. An empty
// `start` matches everything.
bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

// One pair to be refused, given by the bare file names of its two databases. The refusal is a
// pattern because the full address is known only once the server exists.
struct PutBack {
    const char* patients;
    const char* config;
    // The start of the refusal, with the databases' names in place of %P and %C.
    std::string refusal;
};

// For each pair, the run and the check must give the same refusal and leave every row as it was.
// The snapshot is taken before both and compared after both, so a change made by either one fails
// the case.
void expectRefused(const Server& server, const std::vector<PutBack>& cases) {
    for (const PutBack& c : cases) {
        SCOPED_TRACE(std::string(c.patients) + " + " + c.config);
        std::string refusal = c.refusal;
        for (const auto& [mark, file] : {std::pair{"%P", c.patients}, std::pair{"%C", c.config}}) {
            // The mark is two characters long, hence the 2 in the replacement. A pattern names one
            // of the two databases, so the mark of the other is not found and is skipped.
            if (const std::size_t at = refusal.find(mark); at != std::string::npos) {
                refusal.replace(at, 2, server.url(file));
            }
        }
        const std::vector<std::string> before = server.rows(c.patients, c.config);
        const std::string error = server.runRefusal(c.patients, c.config);
        // Only the start is compared, because the expected text stops at "avviata il " or "avviato
        // il ", just before the moment of the run, which the test cannot know in advance.
        EXPECT_TRUE(startsWith(error, refusal)) << error;
        EXPECT_NE(error.find("molto probabilmente è stato rimesso da una copia di sicurezza o da "
                             "una copia del file fatta prima"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("Nessun codice è stato cambiato."), std::string::npos) << error;
        const std::vector<std::string> checked = server.checkRefusals(c.patients, c.config);
        // Must be fatal, since front() on an empty vector is undefined. It leaves this function,
        // so the remaining pairs of the list are not tried.
        ASSERT_FALSE(checked.empty());
        EXPECT_EQ(checked.front(), error);
        EXPECT_EQ(server.rows(c.patients, c.config), before);
    }
}

// Goes through two stages, after the conversion and after its undo. In each, a live database is
// paired with an older state of the other, once from a gbak restore and once from a plain file
// copy, on either side. Pairs that agree are checked in between, to show that the refusal comes
// from the mismatch and not from the restore.
TEST(RestoredPair, OneDatabasePutBackFromBeforeAConversionOrAnUndoIsRefusedBeforeAnyChange) {
    Server server;
    // These copies have to come before the first run, as they stand for files that know nothing of
    // the conversion.
    server.copyFile("Pazienti.fdb", "Pazienti-prima.fdb");
    server.copyFile("Agenda.fdb", "Agenda-prima.fdb");
    std::vector<fs::path> copies;
    const fs::path report = server.runWithBackup(std::nullopt, copies);
    ASSERT_EQ(copies.size(), 2U);
    // The refusals name the run by its identifier, which is read back from the report's undo data
    // since it is not known beforehand.
    const std::string conversion = renumbering::readUndoData(report).journal.runId;
    server.restore(copies[0], "Pazienti-fbk1.fdb");
    server.restore(copies[1], "Agenda-fbk1.fdb");
    const std::string configLacksConversion =
        "Il database di configurazione %C non registra la conversione " + conversion +
        ", avviata il ";
    const std::string patientsLackConversion =
        "Il database dei pazienti %P non registra la conversione " + conversion + ", avviata il ";
    expectRefused(server, {{"Pazienti.fdb", "Agenda-fbk1.fdb", configLacksConversion},
                           {"Pazienti.fdb", "Agenda-prima.fdb", configLacksConversion},
                           {"Pazienti-fbk1.fdb", "Agenda.fdb", patientsLackConversion},
                           {"Pazienti-prima.fdb", "Agenda.fdb", patientsLackConversion}});
    // The pair as it is, and the two copies together, are pairs that agree.
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda.fdb"), std::vector<std::string>{});
    // Neither of these restored copies records the conversion, yet they are accepted together:
    // what counts is that the two databases agree, not that they are up to date.
    EXPECT_EQ(server.checkRefusals("Pazienti-fbk1.fdb", "Agenda-fbk1.fdb"),
              std::vector<std::string>{});

    // Taken between the two runs, so these files record the conversion but not its undo. Moving
    // these lines after the next run would make them equal to the live pair.
    server.copyFile("Pazienti.fdb", "Pazienti-dopo.fdb");
    server.copyFile("Agenda.fdb", "Agenda-dopo.fdb");
    // Passing the conversion's report makes this run its undo. The list now holds the copies taken
    // during the undo, which is why the earlier ones were restored above.
    server.runWithBackup(report, copies);
    ASSERT_EQ(copies.size(), 2U);
    server.restore(copies[0], "Pazienti-fbk2.fdb");
    server.restore(copies[1], "Agenda-fbk2.fdb");
    const std::string configLacksUndo =
        "Il database di configurazione %C non registra l'annullamento della conversione " +
        conversion + ", avviato il ";
    const std::string patientsLackUndo =
        "Il database dei pazienti %P non registra l'annullamento della conversione " + conversion +
        ", avviato il ";
    expectRefused(server, {{"Pazienti.fdb", "Agenda-fbk2.fdb", configLacksUndo},
                           {"Pazienti.fdb", "Agenda-dopo.fdb", configLacksUndo},
                           {"Pazienti-fbk2.fdb", "Agenda.fdb", patientsLackUndo},
                           {"Pazienti-dopo.fdb", "Agenda.fdb", patientsLackUndo},
                           // From before both, the conversion is named first.
                           {"Pazienti.fdb", "Agenda-fbk1.fdb", configLacksConversion},
                           {"Pazienti-fbk1.fdb", "Agenda.fdb", patientsLackConversion}});
    // The undone pair agrees as well, so having been converted and undone is no reason for refusal
    // in itself.
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda.fdb"), std::vector<std::string>{});
}

std::vector<std::string> patientRows(const Server& server, const std::string& file) {
    return testing_support::queryRows(
        server.url(file), "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA order by 1");
}

std::vector<std::string> appointmentRows(const Server& server, const std::string& file) {
    return testing_support::queryRows(server.url(file),
                                      "select ID || ':' || BADGE from AG1 order by ID");
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using renumbering::RepairedSide;

// Every repair here works from the same report, that of the conversion, whichever side was put
// back and even when the missing run is the undo. After a successful repair the test looks at the
// rows and at the check, which must have nothing left to refuse.
TEST(RestoredPair, TheDatabasePutBackGetsWhatItLacksFromTheConversionsFile) {
    Server server;
    // Row 6 is inserted after these copies and before the run, so Agenda-prima.fdb lacks it while
    // the run's own backup has it. The different outcomes of the two configuration repairs below
    // depend on this order.
    server.copyFile("Pazienti.fdb", "Pazienti-prima.fdb");
    server.copyFile("Agenda.fdb", "Agenda-prima.fdb");
    // Booked after the file copies, before the conversion.
    server.execute("Agenda.fdb", "insert into AG1 values (6, '7');");
    std::vector<fs::path> copies;
    const fs::path report = server.runWithBackup(std::nullopt, copies);
    ASSERT_EQ(copies.size(), 2U);
    const std::vector<std::string> converted = {"10:1", "20:2", "30:3", "40:4"};
    // Rows 1 and 6 held '7', the old code of patient 20, and become 2; row 3 goes from '105' to 1.
    // Row 4 held '2', which was patient 40's, and becomes 4, not to be confused with the new 2 of
    // patient 20. Row 5 keeps '99'.
    const std::vector<std::string> moved = {"1:2", "2:3", "3:1", "4:4", "5:99", "6:2"};
    ASSERT_EQ(patientRows(server, "Pazienti.fdb"), converted);
    ASSERT_EQ(appointmentRows(server, "Agenda.fdb"), moved);
    server.restore(copies[0], "Pazienti-fbk1.fdb");
    server.restore(copies[1], "Agenda-fbk1.fdb");

    // The configuration restored from the run's own copy ends as the live one.
    std::string said =
        server.repair("Pazienti.fdb", "Agenda-fbk1.fdb", RepairedSide::Config, report);
    // Five of the six rows get a code; the sixth is row 5, whose '99' is no patient's and which is
    // not reported as left behind either.
    EXPECT_TRUE(contains(said, "Tabella AG1: righe che ricevono il codice: 5")) << said;
    EXPECT_FALSE(contains(said, "Righe lasciate come sono")) << said;
    EXPECT_EQ(appointmentRows(server, "Agenda-fbk1.fdb"), moved);
    EXPECT_EQ(patientRows(server, "Pazienti.fdb"), converted);
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda-fbk1.fdb"), std::vector<std::string>{});
    // Once is enough: the pair lacks nothing now, and nothing changes.
    said = server.repair("Pazienti.fdb", "Agenda-fbk1.fdb", RepairedSide::Config, report);
    // A second pass over converted rows would do harm: row 1 now holds 2, which was also patient
    // 40's old code, and would turn into 4. The repair has to see that nothing is missing and
    // stop.
    EXPECT_TRUE(startsWith(said, "Al database di configurazione " + server.url("Agenda-fbk1.fdb") +
                                     " non manca nessuna conversione"))
        << said;
    EXPECT_EQ(appointmentRows(server, "Agenda-fbk1.fdb"), moved);

    // The file copy from before the booking, used meanwhile: a row changed and one
    // booked for patient 20 by its new code stay as they are, and are listed with the
    // row the copy does not have.
    server.execute("Agenda-prima.fdb",
                   "update AG1 set BADGE = '33' where ID = 1;\ninsert into AG1 values (7, '2');");
    said = server.repair("Pazienti.fdb", "Agenda-prima.fdb", RepairedSide::Config, report);
    // Rows 2, 3 and 4 still hold what they held at the conversion and go to 3, 1 and 4. Row 1 was
    // changed, row 5 has no patient and row 6 is absent, which leaves three.
    EXPECT_TRUE(contains(said, "Tabella AG1: righe che ricevono il codice: 3")) << said;
    EXPECT_TRUE(contains(said, "AG1 ID 1 (del paziente CODICE_CLIENTE 20): ha \"33\", cambiata"))
        << said;
    EXPECT_TRUE(contains(said, "AG1 ID 6 (del paziente CODICE_CLIENTE 20): non c'è")) << said;
    // The '2' of row 7 is ambiguous by value alone: it is patient 20's new code and patient 40's
    // old one. Translating it would move the appointment to patient 40, so a row that the
    // conversion did not know is listed and kept.
    EXPECT_TRUE(contains(said, "AG1 ID 7: ha \"2\", aggiunta dopo la copia")) << said;
    EXPECT_EQ(appointmentRows(server, "Agenda-prima.fdb"),
              (std::vector<std::string>{"1:33", "2:3", "3:1", "4:4", "5:99", "7:2"}));
    // Rows left as they are do not keep the pair apart: the check accepts it once the repair is
    // done.
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda-prima.fdb"), std::vector<std::string>{});

    // The patients database, restored or copied: the register is the conversion's, so
    // each patient gets its code and the appointments stay as they are.
    for (const char* patients : {"Pazienti-fbk1.fdb", "Pazienti-prima.fdb"}) {
        SCOPED_TRACE(patients);
        said = server.repair(patients, "Agenda.fdb", RepairedSide::Patients, report);
        // All four codes change, 105 to 1, 7 to 2, 33 to 3 and 2 to 4, so every patient is
        // counted.
        EXPECT_TRUE(contains(said, "Pazienti che ricevono il codice: 4")) << said;
        EXPECT_EQ(patientRows(server, patients), converted);
        EXPECT_EQ(appointmentRows(server, "Agenda.fdb"), moved);
        EXPECT_EQ(server.checkRefusals(patients, "Agenda.fdb"), std::vector<std::string>{});
    }
    // A register that changed since is refused, saying how; nothing changes.
    server.restore(copies[0], "Pazienti-cambiati.fdb");
    // Two separate differences are prepared, a changed code for patient 30 and a new patient 50,
    // so that the message has to count and describe both kinds.
    server.execute("Pazienti-cambiati.fdb",
                   "update ANAGRAFICA set BADGE = '8' where CODICE_CLIENTE = 30;\n" +
                       testing_support::patientInsertSql(50, 0, "44"));
    const std::vector<std::string> changed = patientRows(server, "Pazienti-cambiati.fdb");
    said = server.repair("Pazienti-cambiati.fdb", "Agenda.fdb", RepairedSide::Patients, report);
    EXPECT_TRUE(startsWith(said, "L'anagrafica non è più quella che la conversione")) << said;
    EXPECT_TRUE(contains(said,
                         "2 differenze: CODICE_CLIENTE 30 ha \"8\" invece di \"33\", "
                         "CODICE_CLIENTE 50 (\"44\") è stato aggiunto dopo"))
        << said;
    // The refusal covers the whole database: patients 10, 20 and 40, who had not changed, do not
    // get their codes either.
    EXPECT_EQ(patientRows(server, "Pazienti-cambiati.fdb"), changed);
    EXPECT_EQ(appointmentRows(server, "Agenda.fdb"), moved);

    // After the undo, the copies from before it get the undo.
    server.runWithBackup(report, copies);
    ASSERT_EQ(copies.size(), 2U);
    const std::vector<std::string> undonePatients = patientRows(server, "Pazienti.fdb");
    const std::vector<std::string> undoneRows = appointmentRows(server, "Agenda.fdb");
    // The undo brings back the codes from before the conversion. These rows and the appointments
    // read above are the reference for the two repairs that follow.
    ASSERT_EQ(undonePatients, (std::vector<std::string>{"10:105", "20:7", "30:33", "40:2"}));
    // These copies were taken by the undo's own run, so they hold the converted codes and lack the
    // undo alone.
    server.restore(copies[0], "Pazienti-fbk2.fdb");
    server.restore(copies[1], "Agenda-fbk2.fdb");
    // The report is still the conversion's, but what this database lacks is the undo, so the
    // repair has to put the old codes back instead of the new ones.
    said = server.repair("Pazienti.fdb", "Agenda-fbk2.fdb", RepairedSide::Config, report);
    EXPECT_TRUE(startsWith(said, "Portata nel database di configurazione")) << said;
    EXPECT_TRUE(contains(said, "l'annullamento della conversione")) << said;
    EXPECT_EQ(appointmentRows(server, "Agenda-fbk2.fdb"), undoneRows);
    EXPECT_EQ(server.checkRefusals("Pazienti.fdb", "Agenda-fbk2.fdb"), std::vector<std::string>{});
    said = server.repair("Pazienti-fbk2.fdb", "Agenda.fdb", RepairedSide::Patients, report);
    // The same four patients as before, now in the other direction: 1 back to 105, 2 to 7, 3 to 33
    // and 4 to 2.
    EXPECT_TRUE(contains(said, "Pazienti che ricevono il codice: 4")) << said;
    EXPECT_EQ(patientRows(server, "Pazienti-fbk2.fdb"), undonePatients);
    EXPECT_EQ(server.checkRefusals("Pazienti-fbk2.fdb", "Agenda.fdb"), std::vector<std::string>{});
}

}  // namespace
