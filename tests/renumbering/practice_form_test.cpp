// The form's behaviour without any window: a view that records what it is told and
// answers from a script, over real embedded databases.

#include "renumbering/form/practice_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/database_name.h"
#include "support/db_helpers.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "texts/operator_texts.h"

namespace {

using renumbering::DatabaseSide;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;

// Every call as one line: "panel 1", "progress <text>", "confirm <question>",
// "message <text>", "error <text>", "file <initial folder>|<proposed name>",
// "path <side> <text>". Answers come from the queues; an unexpected box fails.
class RecordingView : public renumbering::PracticeFormView {
public:
    // Stands for the two path edits. A side missing from the map reads as an empty string, because
    // operator[] inserts one, so a test fills both sides before it calls create().
    std::map<DatabaseSide, std::string> paths;
    // The appointments check box, ticked unless a test clears it, so the runs below take the
    // appointments along.
    bool checked = true;
    std::deque<bool> confirmAnswers;
    // One entry for each file dialog, in order. std::nullopt is a dialog that was cancelled, which
    // differs from an empty queue: that one means no dialog was expected.
    std::deque<std::optional<std::string>> fileAnswers;
    // Runs while the confirmation box is up; may throw for the box.
    std::function<void()> onConfirm;
    // Asks to stop once this many progress texts were shown (0: never).
    std::size_t stopAfter = 0;
    // One list for all kinds of call, so that the order between kinds can be compared too. Tests
    // clear it after the preparation to see just what the next step does.
    std::vector<std::string> calls;

    // The texts of one kind, in call order, without the kind itself: of("panel") turns "panel 1"
    // into "1". The space is part of the match, so the kind has to be the whole first word.
    std::vector<std::string> of(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            if (call.rfind(kind + " ", 0) == 0) {
                found.push_back(call.substr(kind.size() + 1));
            }
        }
        return found;
    }

    // Reading an edit is not recorded in calls; a test that expects no calls at all still allows
    // the form to read its paths.
    std::string pathText(DatabaseSide side) override { return paths[side]; }
    void setPathText(DatabaseSide side, const std::string& path) override {
        // The side is written as its enum number, so Config appears as "path 2 ..." in the
        // expected lists. Renumbering DatabaseSide would change those texts.
        calls.push_back("path " + std::to_string(static_cast<int>(side)) + " " + path);
        paths[side] = path;
    }
    void showPanel(bool shown) override { calls.push_back(shown ? "panel 1" : "panel 0"); }
    void setProgressText(const std::string& text) override { calls.push_back("progress " + text); }
    bool updateAppointmentsChecked() override { return checked; }
    // The order matters: the question is recorded first, then the hook runs, then an answer is
    // taken. A hook that throws therefore leaves the question in calls and the answer queue
    // untouched.
    bool confirm(const std::string& question) override {
        calls.push_back("confirm " + question);
        if (onConfirm) {
            onConfirm();
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so an answer is
        // still due. "No" is returned, and front() is never called on an empty queue.
        if (confirmAnswers.empty()) {
            ADD_FAILURE() << "unexpected confirmation box";
            return false;
        }
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }
    void showMessage(const std::string& text) override { calls.push_back("message " + text); }
    void showError(const std::string& text) override { calls.push_back("error " + text); }
    std::optional<std::string> chooseFile(const std::string& initialDir,
                                          const std::string& proposedFileName) override {
        calls.push_back("file " + initialDir + "|" + proposedFileName);
        // As in confirm(), the failure does not stop the test; the dialog then counts as
        // cancelled.
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        std::optional<std::string> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    // Counts the progress texts still in calls, so clearing calls starts the count again. With
    // stopAfter at 2 the answer is false after the first text, and true from the second one on
    // until calls is cleared.
    bool stopRequested() override { return stopAfter != 0 && of("progress").size() >= stopAfter; }
};

// Three patients with the old codes 105, 7 and 33, and their appointments.
std::string configSql() {
    // The settings row names AGENDA as the appointments table, and the form finds it there: after
    // an opening, agendaTables holds just that name. The badges equal the old codes of the
    // patients in FormTest.
    return testing_support::settingsRowSql({"Tabella1=AGENDA"}) +
           "create table AGENDA (ID integer not null primary key, BADGE varchar(20));\n"
           "insert into AGENDA values (1, '105');\n"
           "insert into AGENDA values (2, '7');\n"
           "insert into AGENDA values (3, '33');\n";
}

// A pair of real databases with a form over them, created but not yet opened; a test that needs
// connections calls openDatabases() itself. GoogleTest builds a new fixture for each test and each
// parameter, so a renumbered pair is never passed on to the next one.
class FormTest : public testing::Test {
protected:
    FormTest()
        : practice(patientInsertSql(1, 0, "105", "BIANCHI") + patientInsertSql(2, 0, "7", "VERDI") +
                       patientInsertSql(3, 0, "33", "NERI"),
                   configSql()) {
        // The edits have to be filled before create(), which takes the form's paths from them.
        view.paths = {{DatabaseSide::Patients, practice.patientsPath},
                      {DatabaseSide::Config, practice.configPath}};
        form.create();
    }

    std::vector<std::string> appointments() const {
        return practice.config("select ID || ':' || BADGE from AGENDA order by ID");
    }

    // The order of these three members is needed: the form is built from the view and from the
    // fixture's journal folder, so both must exist before it, and being declared last it is
    // destroyed first.
    PracticeFixture practice;
    RecordingView view;
    renumbering::PracticeForm form{
        view, practice.journalFolder(), [] {
            // The second value is the backup folder. Left empty, no copy is made, and the end
            // message of the runs below goes straight from "Finito!" to the report.
            return db::ProgramSetting{testing_support::testCredentials(), {}};
        }};
};

TEST_F(FormTest, CreationTakesThePathsFromTheEditsAndShowsNothing) {
    EXPECT_EQ(form.path(DatabaseSide::Patients), practice.patientsPath);
    EXPECT_EQ(form.path(DatabaseSide::Config), practice.configPath);
    // The paths have also reached the connections as database names, and the credentials as their
    // parameters, though nothing has been opened yet.
    EXPECT_EQ(form.databases().patientsConnection.databaseName(), practice.patientsPath);
    EXPECT_EQ(form.databases().configConnection.databaseName(), practice.configPath);
    EXPECT_EQ(form.databases().patientsConnection.params(), testing_support::testCredentials());
    EXPECT_TRUE(form.databases().agendaTables.empty());
    EXPECT_TRUE(view.calls.empty());
}

// "Apri Database" after a complete opening, with the patients path as the edit holds it.
struct OpeningCase {
    // Also used as the last part of the test's name by the generator below, so it must be unique
    // and made of letters and digits.
    const char* name;
    const char* patients;  // nullptr: the good database
    const char* error;     // part of the one error box; nullptr for none
    bool panelShown;
    bool patientsOpen;
};

class Opening : public FormTest, public testing::WithParamInterface<OpeningCase> {};

// Opens the good pair first and then opens again with the case's path in the edit. A failed second
// opening must therefore also undo the state left by the first: panel hidden, patients connection
// closed.
TEST_P(Opening, ShowsThePanelByTheNotificationsOrTheErrorWhereItStopped) {
    const OpeningCase& c = GetParam();
    form.openDatabases();
    // One notification for each of the two connections. The assertion is fatal because the rest of
    // the test relies on a pair that is open.
    ASSERT_EQ(view.calls, (std::vector<std::string>{"panel 1", "panel 1"}));
    view.calls.clear();

    // Only the edit changes, not the form's own path. This is what lets the last check tell the
    // two apart: the opening uses the edit's text, while form.path() stays at the good database.
    if (c.patients != nullptr) {
        view.paths[DatabaseSide::Patients] = c.patients;
    }
    form.openDatabases();
    const std::vector<std::string> errors = view.of("error");
    if (c.error == nullptr) {
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(form.databases().agendaTables.names(), std::vector<std::string>{"AGENDA"});
    } else {
        ASSERT_EQ(errors.size(), 1U);
        // The text is matched in part, since the rest of the message can come from the database
        // library. The full stop is checked apart.
        EXPECT_NE(errors.front().find(c.error), std::string::npos) << errors.front();
        EXPECT_EQ(errors.front().back(), '.');
    }
    // The last notification decides.
    const std::vector<std::string> panel = view.of("panel");
    // Fatal, because back() on an empty vector would be undefined.
    ASSERT_FALSE(panel.empty());
    EXPECT_EQ(panel.back(), c.panelShown ? "1" : "0");
    EXPECT_EQ(form.databases().patientsConnection.connected(), c.patientsOpen);
    // The path fields keep their values whatever was opened.
    EXPECT_EQ(form.path(DatabaseSide::Patients), practice.patientsPath);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Opening,
    testing::Values(OpeningCase{"GoodPair", nullptr, nullptr, true, true},
                    OpeningCase{"WrongPath", "/nessuna/cartella/Manca.fdb", "Manca.fdb", false,
                                false},
                    OpeningCase{"EmptyPath", "", "Database name is missing.", false, false}),
    [](const testing::TestParamInfo<OpeningCase>& caseInfo) { return caseInfo.param.name; });

// Covers two dialogs in a row, one answered and one cancelled. A choice for one side closes both
// connections, and what was chosen there is proposed when the other side asks.
TEST_F(FormTest, ChoosingAFileClosesBothSidesAndProposesTheLastChoice) {
    form.openDatabases();
    view.calls.clear();
    // Nothing is created at this path by the test. Choosing only sets names and never opens the
    // file, so it need not exist.
    const std::string chosen = practice.dir.file("altra/Nuova.fdb").string();
    view.fileAnswers = {chosen, std::nullopt};

    form.chooseFile(DatabaseSide::Config);
    EXPECT_FALSE(form.databases().patientsConnection.connected());
    EXPECT_FALSE(form.databases().configConnection.connected());
    EXPECT_EQ(form.path(DatabaseSide::Config), chosen);
    EXPECT_EQ(view.paths[DatabaseSide::Config], chosen);
    EXPECT_EQ(form.databases().configConnection.databaseName(), chosen);

    // Cancelled on the other side: its path stays, the choice is proposed again.
    form.chooseFile(DatabaseSide::Patients);
    EXPECT_EQ(form.path(DatabaseSide::Patients), practice.patientsPath);
    EXPECT_EQ(view.paths[DatabaseSide::Patients], practice.patientsPath);
    EXPECT_EQ(form.databases().patientsConnection.databaseName(), practice.patientsPath);

    // Both connections closed before the first dialog was shown.
    const std::string folder = practice.dir.path().string() + "/";
    // The first dialog proposes no name, as nothing was chosen before it; the second proposes the
    // full path of the first choice. Its initial folder is still the one of the pair, not "altra/"
    // where the choice lies. The cancelled dialog adds no "path" line.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"panel 0", "panel 0", "file " + folder + "|",
                                        "path 2 " + chosen, "file " + folder + "|" + chosen}));
    // Cancelling does not clear the dialog's remembered name.
    EXPECT_EQ(form.openDialog().fileName, chosen);
}

// The result keeps its last character, be it slash, backslash or colon, so a file name can be
// appended directly. Whichever comes last wins: "host:C:\db.gdb" gives "host:C:\", not "host:".
// Without any of them the folder is empty.
TEST(FolderOf, EndsAtTheLastSeparatorOrDriveColon) {
    for (const auto& [path, folder] : std::vector<std::pair<std::string, std::string>>{
             {"C:\\Tirvo\\Quelmar\\Database\\Pazienti.GDB", "C:\\Tirvo\\Quelmar\\Database\\"},
             {"/srv/dati/Agenda.fdb", "/srv/dati/"},
             {"server:Pazienti.gdb", "server:"},
             {"C:Pazienti.GDB", "C:"},
             {"server:/data/a.fdb", "server:/data/"},
             {"host:C:\\db.gdb", "host:C:\\"},
             {"Pazienti.gdb", ""},
             {"", ""}}) {
        EXPECT_EQ(db::folderOf(path), folder) << path;
    }
}

// "Esegui" over an opened pair.
enum class Answer { No, Yes, YesThenStop, SilentAbort, Failure, ReEntry };

// One way the confirmation box or the run can go, with all that must be seen afterwards. The name
// is used as the test's name, as in OpeningCase.
struct RunCase {
    const char* name;
    Answer answer;
    bool stopped;                       // what execute() returns
    std::vector<std::string> badges;    // afterwards, "code:badge"
    std::vector<std::string> progress;  // the progress texts shown
    std::vector<std::string> messages;  // end messages and errors
};

class Run : public FormTest, public testing::WithParamInterface<RunCase> {};

// Each case opens the pair, sets up the view's script for its answer, calls execute() once, and
// then compares the return value, the texts shown and the badges in the database.
TEST_P(Run, AsksThenRenumbersShowingProgressAndTheEnd) {
    const RunCase& c = GetParam();
    form.openDatabases();
    ASSERT_TRUE(view.of("error").empty()) << view.of("error").front();
    view.calls.clear();
    // ReEntry answers "no" as well: its point is what happens while the box is up, so the run
    // itself must leave the badges unchanged.
    view.confirmAnswers = {c.answer != Answer::No && c.answer != Answer::ReEntry};
    switch (c.answer) {
        case Answer::YesThenStop:
            // The stop is seen after the second of three patients, so the third keeps 33 while the
            // first two keep their new numbers.
            view.stopAfter = 2;
            break;
        case Answer::SilentAbort:
            view.onConfirm = [] { throw renumbering::SilentAbort(); };
            // The hook throws before confirm() reaches its queue, so no answer is prepared.
            view.confirmAnswers.clear();
            break;
        case Answer::Failure:
            view.onConfirm = [] { throw std::runtime_error("Box non disponibile"); };
            view.confirmAnswers.clear();
            break;
        case Answer::ReEntry:
            // Another entry while the box is up is ignored: no dialog, nothing closed.
            view.onConfirm = [this] {
                form.chooseFile(DatabaseSide::Patients);
                form.openDatabases();
            };
            break;
        default:
            break;
    }

    // True only when the run was stopped on request. A "no", a finished run and both exceptions
    // give false, and neither exception leaves execute().
    EXPECT_EQ(form.execute(), c.stopped);
    EXPECT_EQ(view.of("confirm").size(), 1U);
    // Only the first 23 characters, the length of this sentence, are compared; the question may go
    // on after them.
    EXPECT_EQ(view.of("confirm").front().substr(0, 23), "Avviare la conversione?");
    EXPECT_EQ(view.of("progress"), c.progress);
    // Messages and errors are joined in one list to be compared at once. Errors get a prefix, so
    // that a text in the wrong kind of box does not pass.
    std::vector<std::string> messages = view.of("message");
    for (const std::string& error : view.of("error")) {
        messages.push_back("error " + error);
    }
    // The run's report, written in the journal folder, stands as "<report>".
    if (std::filesystem::exists(practice.journalFolder())) {
        for (const auto& entry : std::filesystem::directory_iterator(practice.journalFolder())) {
            // Other files in the journal folder are passed over; only the report's path appears in
            // the end message.
            if (entry.path().extension() != ".csv") {
                continue;
            }
            for (std::string& message : messages) {
                if (const std::size_t at = message.find(entry.path().string());
                    at != std::string::npos) {
                    // The report's path differs from run to run, so it is replaced by a fixed mark
                    // before the comparison.
                    message.replace(at, entry.path().string().size(), "<report>");
                }
            }
        }
    }
    EXPECT_EQ(messages, c.messages);
    // For ReEntry this is the proof that chooseFile() was ignored. Together with the two checks
    // below it shows that no side was closed or reopened during the box.
    EXPECT_TRUE(view.of("file").empty());
    EXPECT_TRUE(view.of("panel").empty());
    EXPECT_TRUE(form.databases().patientsConnection.connected());
    EXPECT_EQ(practice.badges(), c.badges);
}

// The badges as the fixture inserted them, for each case in which nothing may be written.
const std::vector<std::string> kUnchanged = {"1:105", "2:7", "3:33"};

// New numbers follow the patients' codes 1, 2, 3, not the old badges: 105, 7 and 33 become 1, 2
// and 3, where an order by old badge would have given 7 the first number. Each patient converted
// shows one progress text, and a stopped run shows no end message.
INSTANTIATE_TEST_SUITE_P(
    Answers, Run,
    testing::Values(
        RunCase{"AnsweredNo", Answer::No, false, kUnchanged, {}, {}},
        RunCase{"AnsweredYes",
                Answer::Yes,
                false,
                {"1:1", "2:2", "3:3"},
                {"Ultimo Numero utilizzato: 1", "Ultimo Numero utilizzato: 2",
                 "Ultimo Numero utilizzato: 3"},
                // "Finito!" first, then where the report is.
                {"Finito!\r\n\r\nResoconto: <report>"}},
        RunCase{"StopRequested",
                Answer::YesThenStop,
                true,
                {"1:1", "2:2", "3:33"},
                {"Ultimo Numero utilizzato: 1", "Ultimo Numero utilizzato: 2"},
                {}},
        RunCase{"SilentAbortShowsNothing", Answer::SilentAbort, false, kUnchanged, {}, {}},
        RunCase{"ErrorInTheErrorBox",
                Answer::Failure,
                false,
                kUnchanged,
                {},
                {"error Box non disponibile."}},
        RunCase{"EntryDuringAnotherIsIgnored", Answer::ReEntry, false, kUnchanged, {}, {}}),
    [](const testing::TestParamInfo<RunCase>& caseInfo) { return caseInfo.param.name; });

// Works on a second form over the same files, held by pointer so that the test can destroy it
// while its view is still alive and recording. The fixture's own form is never opened here.
TEST_F(FormTest, AfterPostCommitsThePatientsWorkAndTheEndTellsTheViewNothing) {
    RecordingView quiet;
    quiet.paths = view.paths;
    auto other = std::make_unique<renumbering::PracticeForm>(quiet, practice.journalFolder(), [] {
        return db::ProgramSetting{testing_support::testCredentials(), {}};
    });
    other->create();
    other->openDatabases();
    ASSERT_EQ(quiet.of("panel"), (std::vector<std::string>{"1", "1"}));
    db::DataSet& patients = other->databases().patientRegister;
    patients.first();
    patients.edit();
    patients.setFieldText("BADGE", "900");
    patients.post();
    // Seen by another attachment while the form's transaction goes on.
    EXPECT_EQ(practice.badges().front(), "1:900");
    // Drops the lines of the opening, so whatever is in the list after reset() was told by the
    // form's destruction.
    quiet.calls.clear();
    other.reset();
    // The connections closed with the form, and told the view nothing.
    EXPECT_TRUE(quiet.calls.empty());
}

}  // namespace

// With a backup folder in the setting, the window's run first copies both databases
// there, says so in the question, and names the copies and the report in the box that
// says "Finito!"; a folder that cannot take them refuses the run before any change.
TEST(FormBackup, TheSettingsFolderGetsACopyOfBothDatabasesBeforeTheRun) {
    for (const bool folderExists : {true, false}) {
        SCOPED_TRACE(folderExists ? "the folder exists" : "no such folder");
        // Built inside the loop, so the round with the missing folder does not start from badges
        // that the first round has renumbered.
        PracticeFixture practice(patientInsertSql(1, 0, "105", "BIANCHI") +
                                     patientInsertSql(2, 0, "7", "VERDI") +
                                     patientInsertSql(3, 0, "33", "NERI"),
                                 configSql());
        testing_support::TempDir copies;
        // "manca" is never created, but its parent exists: only the last folder of the path is
        // missing.
        const std::filesystem::path folder = folderExists ? copies.path() : copies.path() / "manca";
        RecordingView view;
        view.paths = {{DatabaseSide::Patients, practice.patientsPath},
                      {DatabaseSide::Config, practice.configPath}};
        renumbering::PracticeForm form{
            view, practice.journalFolder(), [&folder] {
                // The folder is captured by reference, which holds because it is declared before
                // the form and outlives it.
                return db::ProgramSetting{testing_support::testCredentials(), folder.string()};
            }};
        form.create();
        form.openDatabases();
        view.confirmAnswers = {true};
        form.execute();
        ASSERT_EQ(view.of("confirm").size(), 1U);
        // Checked in both rounds: the question names the folder even when it turns out to be
        // missing, since the refusal comes after the "yes".
        EXPECT_NE(view.of("confirm").front().find(
                      "verrà fatta una copia di sicurezza dei due database nella cartella " +
                      folder.string() + "."),
                  std::string::npos)
            << view.of("confirm").front();
        if (!folderExists) {
            ASSERT_EQ(view.of("error").size(), 1U);
            EXPECT_NE(view.of("error").front().find(texts::kSettingBackupFolderMissing),
                      std::string::npos)
                << view.of("error").front();
            EXPECT_TRUE(view.of("message").empty());
            // The refusal comes before the first change, so the old badges are all in place.
            EXPECT_EQ(practice.badges(), (std::vector<std::string>{"1:105", "2:7", "3:33"}));
            continue;
        }
        ASSERT_EQ(view.of("message").size(), 1U) << testing::PrintToString(view.calls);
        const std::string end = view.of("message").front();
        // rfind with position 0 looks only at the start of the text, so the copies must be named
        // directly after "Finito!".
        EXPECT_EQ(end.rfind("Finito!\r\n\r\nCopia di sicurezza del database dei pazienti: ", 0), 0U)
            << end;
        EXPECT_NE(end.find("\r\nResoconto: "), std::string::npos) << end;
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"1:1", "2:2", "3:3"}));
        // Each copy restores to its database as it was before the run, row by row.
        std::vector<std::filesystem::path> backups;
        // The copies are listed before any is restored. In this test the restored databases go
        // into the same folder, and listing later would count them as copies.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            backups.push_back(entry.path());
        }
        // directory_iterator gives no fixed order.
        std::sort(backups.begin(), backups.end());
        ASSERT_EQ(backups.size(), 2U);
        EXPECT_NE(end.find(backups[0].string()), std::string::npos) << end;
        EXPECT_NE(end.find(backups[1].string()), std::string::npos) << end;
        for (const auto& backup : backups) {
            const std::filesystem::path restored = copies.file(backup.stem().string() + ".fdb");
            testing_support::restoreBackup(backup, restored);
            // The file name tells which database the copy is of, and so which table to ask.
            if (backup.filename().string().rfind("Pazienti", 0) == 0) {
                EXPECT_EQ(testing_support::queryRows(restored.string(),
                                                     "select CODICE_CLIENTE || ':' || BADGE from "
                                                     "ANAGRAFICA order by CODICE_CLIENTE",
                                                     1),
                          (std::vector<std::string>{"1:105", "2:7", "3:33"}));
            } else {
                EXPECT_EQ(
                    testing_support::queryRows(restored.string(),
                                               "select ID || ':' || BADGE from AGENDA order by ID"),
                    (std::vector<std::string>{"1:105", "2:7", "3:33"}));
            }
        }
    }
}

namespace {

// Every row of every table of the user's, all columns, table by table: what a copy
// must give back.
std::vector<std::string> everyRow(const std::string& database) {
    // Makes a flat list that two databases can be compared by. Tables come in name order and rows
    // in the order of their first column, so equal contents give equal lists as long as that
    // column has no duplicates.
    std::vector<std::string> rows;
    for (const std::string& table : testing_support::queryRows(
             database,
             "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 "
             "order by 1")) {
        // The heading keeps rows apart by table and makes even an empty table show up in the
        // comparison.
        rows.push_back("table " + table);
        for (std::string& row :
             testing_support::queryRows(database, "select * from " + table + " order by 1")) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

// The same from the window against a server: the server writes both copies into the
// folder, and each restores with gbak -c to its database as it was before the run,
// every row of every table.
TEST(FormBackup, OnAServerBothCopiesRestoreToTheDatabasesAsTheyWere) {
    // Here the paths are server URLs instead of files, and the rows before the run are read while
    // no form has yet touched either database.
    testing_support::TestServer server;
    server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() +
                                              patientInsertSql(1, 0, "105", "BIANCHI") +
                                              patientInsertSql(2, 0, "7", "VERDI") +
                                              patientInsertSql(3, 0, "33", "NERI"));
    server.createDatabase("Agenda.fdb", configSql());
    const std::string patients = server.url("Pazienti.fdb");
    const std::string config = server.url("Agenda.fdb");
    const std::vector<std::string> patientsBefore = everyRow(patients);
    const std::vector<std::string> configBefore = everyRow(config);
    // Each table's name, then its rows.
    ASSERT_EQ(patientsBefore.size(), 4U) << testing::PrintToString(patientsBefore);
    // Two tables, so two headings, with the one settings row and the three appointments. A wrong
    // count would mean that everyRow() misses something, and the later comparisons would prove
    // less.
    ASSERT_EQ(configBefore.size(), 6U) << testing::PrintToString(configBefore);

    testing_support::TempDir copies;
    const std::filesystem::path folder = copies.path() / "copie";
    // Made by the test, as a run is refused when the folder is missing. The journal goes to a
    // sibling folder, so this one holds nothing but the copies.
    std::filesystem::create_directories(folder);
    RecordingView view;
    view.paths = {{DatabaseSide::Patients, patients}, {DatabaseSide::Config, config}};
    {
        // The block ends the form, and with it both connections, before the databases are read
        // again and the copies restored.
        renumbering::PracticeForm form{
            view, copies.path() / "journal", [&folder] {
                return db::ProgramSetting{testing_support::testCredentials(), folder.string()};
            }};
        form.create();
        form.openDatabases();
        ASSERT_TRUE(view.of("error").empty()) << view.of("error").front();
        view.confirmAnswers = {true};
        form.execute();
    }
    ASSERT_TRUE(view.of("error").empty()) << view.of("error").front();
    ASSERT_EQ(view.of("confirm").size(), 1U);
    EXPECT_NE(view.of("confirm").front().find(texts::backupAnnounced(folder.string())),
              std::string::npos)
        << view.of("confirm").front();
    EXPECT_EQ(testing_support::queryRows(patients,
                                         "select CODICE_CLIENTE || ':' || BADGE from ANAGRAFICA "
                                         "order by CODICE_CLIENTE"),
              (std::vector<std::string>{"1:1", "2:2", "3:3"}));

    std::vector<std::filesystem::path> backups;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        backups.push_back(entry.path());
    }
    std::sort(backups.begin(), backups.end());
    ASSERT_EQ(backups.size(), 2U);
    // After sorting, "Agenda-" stands before "Pazienti-", so index 0 is the configuration's copy
    // and index 1 the patients'. The lines below rely on these positions, hence the fatal checks.
    ASSERT_EQ(backups[0].filename().string().rfind("Agenda-", 0), 0U) << backups[0];
    ASSERT_EQ(backups[1].filename().string().rfind("Pazienti-", 0), 0U) << backups[1];
    ASSERT_EQ(view.of("message").size(), 1U);
    const std::string end = view.of("message").front();
    // The message names the patients' copy first, the reverse of the sorted list, so index 1 comes
    // before index 0.
    EXPECT_EQ(
        end.rfind("Finito!\r\n\r\n" + texts::backupLine(texts::kPatientsSide, backups[1].string()) +
                      "\r\n" + texts::backupLine(texts::kConfigSide, backups[0].string()) +
                      "\r\nResoconto: ",
                  0),
        0U)
        << end;

    // Restored beside the backup folder and under new names; the live databases stay as the run
    // left them for the last comparison.
    const std::filesystem::path restoredPatients = copies.file("Pazienti-restored.fdb");
    const std::filesystem::path restoredConfig = copies.file("Agenda-restored.fdb");
    testing_support::restoreBackup(backups[1], restoredPatients);
    testing_support::restoreBackup(backups[0], restoredConfig);
    EXPECT_EQ(everyRow(restoredPatients.string()), patientsBefore);
    EXPECT_EQ(everyRow(restoredConfig.string()), configBefore);
    // What the run changed differs from the copies, so the comparison can tell.
    EXPECT_NE(everyRow(patients), patientsBefore);
    EXPECT_NE(everyRow(config), configBefore);
}
