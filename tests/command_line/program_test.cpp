// The real executable with arguments, on databases of its own (embedded engine): the
// run, the check that changes nothing, refusals, usage errors and a stop signal.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include "command_line/command_line.h"
#include "database/credentials.h"
#include "database/database_error.h"
#include "support/black_hole.h"
#include "support/child_process.h"
#include "support/fault_client/fault_client.h"
#include "support/fault_client/fault_client_paths.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BlackHole;
using testing_support::ChildResult;
using testing_support::patientInsertSql;
using testing_support::PracticeFixture;
using testing_support::settingsRowSql;

// Runs the built executable as a separate process against throwaway databases and compares exit
// status, output, database content and files left behind with what is expected. A PracticeFixture
// supplies the two databases, and Program points the user folders into the fixture's folder and
// assembles the arguments. Runs that simply finish go through Program::run or runChild; those that
// need a signal, closed streams or a look at the live process use StartedProgram, and the question
// needs a pseudo-terminal. Where nothing may change, content() is taken before and after and the
// two lists are compared.
const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

// Three patients, old codes 105, 7, 33; AG1 holds two rows of 7, one of 33 and one
// of a code nobody has.
std::string threePatients() {
    return patientInsertSql(10, 0, "105") + patientInsertSql(20, 0, "7") +
           patientInsertSql(30, 0, "33");
}
// After a full run of the three patients, 7 has become 2 and 33 has become 3, so rows 1 to 4 read
// 2, 3, 2, 999: the code without a patient stays as it was.
std::string agendaSql(const std::string& badgeType = "varchar(20)") {
    return settingsRowSql({"A=AG1"}) + "create table AG1 (ID integer not null primary key, BADGE " +
           badgeType +
           ");\n"
           "insert into AG1 values (1, '7');\ninsert into AG1 values (2, '33');\n"
           "insert into AG1 values (3, '7');\ninsert into AG1 values (4, '999');\n";
}

// The user folders of the program, in the fixture's folder.
class Program {
public:
    // Only works out the paths and creates neither folder. Tests rely on this: a data folder that
    // exists after a run was made by the program.
    explicit Program(const PracticeFixture& practice)
        : data_(practice.dir.path() / "data"), config_(practice.dir.path() / "config") {}

    // Both user folders are redirected, so a run neither reads nor writes those of the account
    // running the tests. Another executable can be given to try a copy in a different folder.
    ChildResult run(const std::vector<std::string>& arguments,
                    const std::string& executable = kProgram) const {
        return testing_support::runChild(
            executable, arguments,
            {"XDG_DATA_HOME=" + data_.string(), "XDG_CONFIG_HOME=" + config_.string()});
    }
    // Puts the two database options first and the caller's after them, so a test passes only what
    // is special to it.
    std::vector<std::string> on(const PracticeFixture& practice,
                                std::vector<std::string> more) const {
        std::vector<std::string> arguments = {"--patients", practice.patientsPath, "--config",
                                              practice.configPath};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    fs::path journalFolder() const { return data_ / "Project1"; }
    std::vector<fs::path> journalFiles() const {
        std::vector<fs::path> files;
        std::error_code ignored;
        // With the error code, a folder that does not exist gives the end iterator and so an empty
        // list instead of an exception. The order of entries is unspecified; a caller that needs
        // one sorts.
        for (fs::directory_iterator it(journalFolder(), ignored), end; it != end; ++it) {
            files.push_back(it->path());
        }
        return files;
    }
    const fs::path& dataHome() const { return data_; }
    const fs::path& configHome() const { return config_; }

private:
    fs::path data_;
    fs::path config_;
};

// Everything both databases hold that a run could change.
std::vector<std::string> content(const PracticeFixture& practice) {
    // In SQL a null operand makes the whole concatenation null, hence the coalesce calls. '<null>'
    // also keeps a null BADGE apart from an empty one, which a run treats as separate cases. The
    // fixed order lets two snapshots be compared as plain vectors.
    std::vector<std::string> rows = practice.patients(
        "select CODICE_CLIENTE || '|' || CLI_FOR || '|' || coalesce(BADGE, '<null>') || '|' || "
        "coalesce(COGNOME, '') from ANAGRAFICA order by CODICE_CLIENTE");
    // The tables are read from the system catalogue rather than listed here, so one that a run
    // creates or drops changes the snapshot too. The names come padded with blanks, hence the
    // trim.
    const std::vector<std::string> tables = practice.config(
        "select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 and "
        "RDB$RELATION_NAME <> 'IMPOSTAZIONI' order by 1");
    for (const std::string& table : tables) {
        // The heading makes an empty table count as well, and ties the rows that follow to their
        // table.
        rows.push_back("table " + table);
        for (const std::string& row : practice.config("select * from " + table + " order by 1")) {
            rows.push_back(row);
        }
    }
    return rows;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program started by hand, so that a signal can come at a moment of the test's
// choosing: standard input /dev/null, output and errors together in a log, but for
// those of 1 and 2 it is started with closed.
class StartedProgram {
public:
    StartedProgram(const Program& program, std::vector<std::string> arguments, const fs::path& log,
                   const std::vector<int>& closed = {})
        : log_(log) {
        // Descriptors are prepared as spawn file actions, carried out in the child in the order
        // they are added: 0 first, then 1, then 2.
        const auto isClosed = [&closed](int fd) {
            return std::find(closed.begin(), closed.end(), fd) != closed.end();
        };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // With nothing closed, 1 opens the log and 2 becomes a copy of 1. With {1} closed, 2 has
        // nothing to copy and opens the log itself. With {1, 2} closed, the log is not opened at
        // all and output() finds nothing from this process.
        for (const int fd : {1, 2}) {
            if (isClosed(fd)) {
                posix_spawn_file_actions_addclose(&actions, fd);
            } else if (fd == 2 && !isClosed(1)) {
                posix_spawn_file_actions_adddup2(&actions, 1, 2);
            } else {
                // O_APPEND keeps what an earlier process wrote when two are started with the same
                // log, as the test of the closed streams does.
                posix_spawn_file_actions_addopen(&actions, fd, log.c_str(),
                                                 O_WRONLY | O_CREAT | O_APPEND, 0600);
            }
        }
        std::vector<std::string> environment =
            testing_support::environmentWith({"XDG_DATA_HOME=" + program.dataHome().string(),
                                              "XDG_CONFIG_HOME=" + program.configHome().string()});
        std::vector<char*> envp = testing_support::execPointers(environment);
        arguments.insert(arguments.begin(), kProgram);
        std::vector<char*> argv = testing_support::execPointers(arguments);
        // posix_spawn returns the error number instead of setting errno, so the result is kept and
        // goes into the exception after the file actions have been released.
        const int failed =
            ::posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            throw std::system_error(failed, std::generic_category(), "posix_spawn");
        }
    }
    ~StartedProgram() {
        // Positive only while the process has not been reaped. A test that leaves early through a
        // failed ASSERT thus leaves no program running, and the guard matters because kill(-1)
        // would address every process the caller may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Each object owns one child; a copy would kill and reap the same process id a second time.
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Reads the log afresh at each call, so it can be polled while the program is still writing. A
    // log that does not exist gives "".
    std::string output() const {
        std::ifstream in(log_);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // To be called only before ended() has reported the end: from then on pid_ is -1, which kill
    // does not take as a single process.
    void signal(int number) const { ::kill(pid_, number); }
    pid_t pid() const { return pid_; }
    // The wait status, once the program ended; nothing while it still runs.
    std::optional<int> ended() {
        int status = 0;
        // waitpid can report the end only once, so the status is stored and later calls return the
        // stored one. Setting pid_ to -1 also keeps the destructor from signalling an id the
        // system may have given to another process.
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = status;
        }
        return status_;
    }
    // The wait status once the program ended within the time; nothing otherwise.
    std::optional<int> endsWithin(std::chrono::milliseconds time) {
        // The steady clock is not moved by changes of the system time. The state is looked at
        // before the first sleep, so a program that has already ended returns at once.
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (!ended() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ended();
    }

private:
    fs::path log_;
    // Above zero while there is a child to wait for; -1 before the spawn and after the reaping.
    pid_t pid_ = -1;
    std::optional<int> status_;
};

TEST(CommandLine, RunsTheRenumberingWithOrWithoutTheAppointments) {
    struct Case {
        bool appointments;
        std::vector<std::string> agenda;
    };
    // The patients get the same new codes in both cases. Without the appointments AG1 keeps the
    // old ones: row 1 still says 7 although that patient now has 2.
    for (const Case& c : {Case{true, {"1|2", "2|3", "3|2", "4|999"}},
                          Case{false, {"1|7", "2|33", "3|7", "4|999"}}}) {
        SCOPED_TRACE(c.appointments ? "appointments" : "--no-appointments");
        PracticeFixture practice(threePatients(), agendaSql());
        const Program program(practice);
        std::vector<std::string> more = {"--yes"};
        if (!c.appointments) {
            more.push_back("--no-appointments");
        }
        const ChildResult result = program.run(program.on(practice, more));
        ASSERT_TRUE(result.exitedWith(0)) << result.describe();
        EXPECT_TRUE(contains(result.out, "Finito!\nUltimo Numero utilizzato: 3\nResoconto: "))
            << result.out;
        // New codes follow CODICE_CLIENTE, not the old code: 10 had 105 and gets 1, 20 had 7 and
        // gets 2.
        EXPECT_EQ(practice.badges(), (std::vector<std::string>{"10:1", "20:2", "30:3"}));
        EXPECT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"), c.agenda);
        // Off a terminal the progress goes as plain lines to the error stream.
        EXPECT_TRUE(contains(result.err, "Pazienti 1/3")) << result.err;
        // The report is where the window keeps it, and the journal is gone.
        // Beside the report, under its name, what an undo of the run needs.
        std::vector<fs::path> files = program.journalFiles();
        // Both names share a stem, and ".annulla" sorts before ".csv", so after sorting the undo
        // file is files[0] and the report files[1].
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 2U);
        EXPECT_TRUE(contains(result.out, "Resoconto: " + files[1].string() + "\n"));
        EXPECT_EQ(files[1].extension(), ".csv");
        EXPECT_EQ(files[0], fs::path(files[1]).replace_extension(".annulla"));
    }
}

TEST(CommandLine, CheckReportsWhatTheRunWouldDoAndChangesNothing) {
    const std::string patients = patientInsertSql(10, 0, "7") + patientInsertSql(20, 0, "33") +
                                 patientInsertSql(30, 0, "7") + patientInsertSql(40, 0, nullptr) +
                                 patientInsertSql(50, 0, "") + patientInsertSql(60, 1, "888");
    const std::string config =
        settingsRowSql({"A=AG1", "B=ORDER", "C=NON_ESISTE", "D=SENZA", "E=ag1", "F=AG 2"}) +
        "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n"
        "create table SENZA (ID integer);\n"
        "insert into AG1 values (1, '7');\ninsert into AG1 values (2, '33');\n"
        "insert into AG1 values (3, '888');\ninsert into AG1 values (4, null);\n"
        "insert into AG1 values (5, '1');\n";
    PracticeFixture practice(patients, config);
    const Program program(practice);
    const std::vector<std::string> before = content(practice);

    const ChildResult result = program.run(program.on(practice, {"--check"}));
    ASSERT_TRUE(result.exitedWith(0)) << result.describe();
    // 7 goes to 1, 33 to 2; 888 is no patient's, and 1 is nobody's yet.
    const char* const ag1 =
        "  AG1: verrà aggiornata; righe 5, da spostare 2, con un codice che nessun paziente ha 2\n"
        "    codice \"1\": 1 riga\n"
        "    codice \"888\": 1 riga\n";
    const char* const patientsLine =
        "Pazienti da convertire: 5 (nuovi codici da 1 a 5), di cui con un codice che cambia "
        "davvero: 5\n";
    for (const char* line : {
             patientsLine,
             "  codice \"7\": CODICE_CLIENTE 10, 30\n",
             "  NULL (1): CODICE_CLIENTE 40\n",
             "  vuoto (1): CODICE_CLIENTE 50\n",
             ag1,
             "  \"ORDER\": saltata (parola riservata di SQL, non un nome di tabella)\n",
             "  \"NON_ESISTE\": saltata (tabella inesistente)\n",
             "  \"SENZA\": saltata (tabella senza colonna BADGE)\n",
             "  \"ag1\": saltata (ripetuta nell'elenco)\n",
             "  \"AG 2\": saltata (non è un nome di tabella semplice)\n",
             "  ANAGRAFICA: è larga 20 caratteri; codice più lungo \"5\" (1 cifre): ci sta\n",
             "Esito: la conversione si potrebbe avviare.\n",
         }) {
        EXPECT_TRUE(contains(result.out, line)) << line << "\nnot in:\n" << result.out;
    }
    EXPECT_EQ(content(practice), before);
    // Not even the journal: the data folder is not made.
    EXPECT_FALSE(fs::exists(program.dataHome())) << result.out;
}

TEST(CommandLine, RefusalsAreReportedByTheCheckAndStopTheRunBeforeAnyChange) {
    // Ten patients: the last new code, "10", is two characters wide.
    std::string patients;
    for (int i = 1; i <= 10; ++i) {
        patients += patientInsertSql(i, 0, std::to_string(i % 10).c_str());
    }
    const std::string narrowAgenda = settingsRowSql({"A=AG1"}) +
                                     "create table AG1 (ID integer, BADGE char(1));\n"
                                     "insert into AG1 values (1, '7');\n";
    struct Case {
        const char* what;
        std::string config;
        std::map<std::string, std::string> anagrafica;
        // All in the check; the first one stops the run.
        std::vector<const char*> messages;
    };
    const std::vector<Case> cases = {
        {"both columns too narrow",
         narrowAgenda,
         {{"BADGE", "varchar(1)"}},
         {"La colonna BADGE della tabella ANAGRAFICA è larga 1 caratteri, ma il codice più "
          "lungo della conversione è \"10\" (2 cifre)",
          "La colonna BADGE della tabella AG1 è larga 1 caratteri"}},
        {"no table to update",
         settingsRowSql({"A=NON_ESISTE"}),
         {},
         {"non potrebbe aggiornare nessuna tabella", "\"NON_ESISTE\": tabella inesistente"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PracticeFixture practice(patients, c.config, c.anagrafica);
        const Program program(practice);
        const std::vector<std::string> before = content(practice);

        const ChildResult checked = program.run(program.on(practice, {"--check"}));
        EXPECT_TRUE(checked.exitedWith(1)) << checked.describe();
        EXPECT_TRUE(contains(checked.out, "Esito: la conversione verrebbe rifiutata:\n  - "));
        for (const char* message : c.messages) {
            EXPECT_TRUE(contains(checked.out, message)) << message << "\nnot in:\n" << checked.out;
        }

        const ChildResult run = program.run(program.on(practice, {"--yes"}));
        EXPECT_TRUE(run.exitedWith(1)) << run.describe();
        EXPECT_TRUE(contains(run.err, c.messages.front())) << run.err;
        EXPECT_TRUE(contains(run.err, "nessun codice è stato cambiato")) << run.err;
        EXPECT_FALSE(contains(run.out, "Finito!")) << run.out;
        // The command line's words, not the window's.
        for (const std::string& said : {checked.out, run.err}) {
            EXPECT_FALSE(contains(said, "Esegui")) << said;
            EXPECT_FALSE(contains(said, "\"Aggiorna Appuntamenti\" spuntato")) << said;
        }
        EXPECT_EQ(content(practice), before);
        EXPECT_TRUE(program.journalFiles().empty());
    }
}

TEST(CommandLine, UsageErrorsExitWithTwoAndAnUnaskedRunIsRefused) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    // One mistake each: the second database missing, both missing, an unknown option, an option
    // given twice, and a stray word after valid options.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--patients", practice.patientsPath},
                                               {"--check"},
                                               {"--bogus"},
                                               program.on(practice, {"--yes", "--yes"}),
                                               program.on(practice, {"extra"})}) {
        const ChildResult result = program.run(arguments);
        EXPECT_TRUE(result.exitedWith(2)) << testing::PrintToString(arguments) << "\n"
                                          << result.describe();
        EXPECT_TRUE(contains(result.err, "--help")) << result.err;
        // Output redirected to a file must not fill with usage text: on a mistake everything goes
        // to the error stream, while --help, being asked for, prints to standard output and exits
        // with 0.
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    const ChildResult help = program.run({"--help"});
    EXPECT_TRUE(help.exitedWith(0)) << help.describe();
    EXPECT_TRUE(contains(help.out, "--patients DATABASE --config DATABASE")) << help.out;

    // Standard input is no terminal here: without --yes nobody could answer.
    const std::vector<std::string> before = content(practice);
    const ChildResult unasked = program.run(program.on(practice, {}));
    // 1 and not 2: the arguments are well formed, and it is the run that is refused.
    EXPECT_TRUE(unasked.exitedWith(1)) << unasked.describe();
    EXPECT_TRUE(contains(unasked.err, "aggiungere --yes")) << unasked.err;
    EXPECT_EQ(content(practice), before);
    EXPECT_FALSE(fs::exists(program.dataHome()));
}

// As after installing the package: no setting in the user's folder nor beside the
// executable. The command line says what the window says.
TEST(CommandLine, WithoutACredentialsSettingSaysWhereItBelongsAsTheWindowDoes) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    const fs::path folder = practice.dir.path() / "program";
    fs::create_directories(folder);
    // The program also looks beside its own executable. Running a copy from a new folder makes
    // sure no setting is found there, whatever the build folder holds.
    fs::copy_file(kProgram, folder / "Project1");
    const fs::path config = program.configHome() / "Project1";
    std::string windowText;
    // Gets the expected text from the function itself, with the same two folders the copy will
    // search. If it did not throw, windowText would stay empty and the ASSERT below would stop the
    // test.
    try {
        db::loadCredentialsSetting(config, folder, PROJECT1_CREDENTIALS_TEMPLATE);
    } catch (const db::DatabaseError& error) {
        windowText = error.what();
    }
    ASSERT_FALSE(windowText.empty());
    const std::vector<std::string> before = content(practice);
    for (const char* mode : {"--check", "--yes"}) {
        SCOPED_TRACE(mode);
        const ChildResult result =
            program.run(program.on(practice, {mode}), (folder / "Project1").string());
        EXPECT_TRUE(result.exitedWith(1)) << result.describe();
        // Compares the whole error stream, so an additional line from the program or its libraries
        // would fail too.
        EXPECT_EQ(result.err, "Project1: " + command_line::errorText(windowText) + "\n");
        EXPECT_TRUE(contains(result.err, "non c'è né in " + config.string() + " né in " +
                                             folder.string() + ". Va messo in " + config.string()))
            << result.err;
        EXPECT_TRUE(contains(result.err, "(chmod 600)")) << result.err;
        EXPECT_TRUE(contains(result.err, "Project1 --init-credentials")) << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
    }
    EXPECT_EQ(content(practice), before);
}

TEST(CommandLine, AStopSignalEndsTheRunAfterARecordAndARunAgainCompletesIt) {
    // Enough records for the signal to arrive while some are still to be done, which the ASSERT_LT
    // further down requires.
    constexpr int kPatients = 150;
    std::string patients;
    std::string rows;
    for (int i = 1; i <= kPatients; ++i) {
        // The old codes run from 1001 to 1150 and the new ones from 1 to 150, so the two never
        // overlap. A BADGE equal to CODICE_CLIENTE therefore means a converted record: patient 1
        // goes from 1001 to 1.
        const std::string old = std::to_string(1000 + i);
        patients += patientInsertSql(i, 0, old.c_str());
        rows += "insert into AG1 values (" + std::to_string(i) + ", '" + old + "');\n";
    }
    PracticeFixture practice(patients,
                             settingsRowSql({"A=AG1"}) +
                                 "create table AG1 (ID integer not null primary key, BADGE "
                                 "varchar(20));\n" +
                                 rows);
    const Program program(practice);

    // The signal comes once the first record is done.
    StartedProgram started(program, program.on(practice, {"--yes"}), practice.dir.file("run.log"));
    const auto output = [&started] { return started.output(); };
    bool sent = false;
    // Only a bound against a hung program, never a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!started.ended()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // FAIL returns from the test, and the destructor of started then kills the program.
            FAIL() << "the program did not end:\n" << output();
        }
        // The slash belongs to the pattern: "Pazienti 10/" does not contain "Pazienti 1/". The log
        // keeps the line once written, so sent is needed to signal only once.
        if (!sent && contains(output(), "Pazienti 1/")) {
            started.signal(SIGTERM);
            sent = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int status = *started.ended();
    // If the program ended before its first progress line was seen, no signal was sent and the
    // checks below would prove nothing.
    ASSERT_TRUE(sent) << output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << output();
    // 3: stopped part-way, the same command completes it.
    EXPECT_EQ(WEXITSTATUS(status), 3) << output();
    EXPECT_TRUE(contains(output(), "Avviare di nuovo lo stesso comando per completarla"))
        << output();

    // Every record is whole: a patient has its new code exactly when its row has.
    const std::vector<std::string> done = practice.patients(
        "select count(*) from ANAGRAFICA where BADGE = cast(CODICE_CLIENTE as varchar(20))");
    // Fewer than all must be done, or the signal came too late and there would be nothing left to
    // complete.
    ASSERT_LT(std::stoi(done.at(0)), kPatients) << output();
    // Row i of AG1 started with the old code of patient i, so equal counts on both sides show that
    // no patient was converted without its appointment.
    EXPECT_EQ(practice.config("select count(*) from AG1 where BADGE = cast(ID as varchar(20))"),
              done);

    // A check between the two runs must recognise the interrupted conversion and count what is
    // already done, without completing it.
    const ChildResult checked = program.run(program.on(practice, {"--check"}));
    EXPECT_TRUE(checked.exitedWith(0)) << checked.describe();
    EXPECT_TRUE(contains(checked.out, "registrata nei database: verrebbe completata\n"))
        << checked.out;
    EXPECT_TRUE(contains(checked.out, "già convertiti: " + done.at(0) + "\n")) << checked.out;

    // A FIFO where the run that completes looks for its report: never opened.
    ASSERT_EQ(::mkfifo((program.journalFolder() / "conversione-planted.csv").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so a run that opened the
    // planted one would hang here instead of finishing.
    const ChildResult again = program.run(program.on(practice, {"--yes"}));
    ASSERT_TRUE(again.exitedWith(0)) << again.describe();
    EXPECT_TRUE(contains(again.err, "Una conversione precedente si è interrotta")) << again.err;
    // All 150 on both sides: the second run converts the remaining records and leaves those
    // already done with the code they have.
    EXPECT_EQ(practice.patients("select count(*) from ANAGRAFICA where BADGE = "
                                "cast(CODICE_CLIENTE as varchar(20))"),
              std::vector<std::string>{std::to_string(kPatients)});
    EXPECT_EQ(practice.config("select count(*) from AG1 where BADGE = cast(ID as varchar(20))"),
              std::vector<std::string>{std::to_string(kPatients)});
}

// Patients 1..count with old codes 1001..; AG1 row i holds patient i's old code.
std::pair<std::string, std::string> numberedPractice(int count) {
    std::string patients;
    std::string rows;
    for (int i = 1; i <= count; ++i) {
        const std::string old = std::to_string(1000 + i);
        patients += patientInsertSql(i, 0, old.c_str());
        rows += "insert into AG1 values (" + std::to_string(i) + ", '" + old + "');\n";
    }
    return {patients, settingsRowSql({"A=AG1"}) +
                          "create table AG1 (ID integer not null primary key, BADGE "
                          "varchar(20));\n" +
                          rows};
}

// Output and errors into a pipe whose reader is gone: no SIGPIPE ends the run, which
// goes on to its end, row by row as a run whose output is read.
TEST(CommandLine, AClosedPipeOnTheOutputNeverEndsTheRun) {
    constexpr int kPatients = 300;
    const auto [patients, config] = numberedPractice(kPatients);
    PracticeFixture read(patients, config);
    const Program readProgram(read);
    const ChildResult uninterrupted = readProgram.run(readProgram.on(read, {"--yes"}));
    ASSERT_TRUE(uninterrupted.exitedWith(0)) << uninterrupted.describe();

    struct Case {
        const char* what;
        // The shell's line, the program's own status printed last.
        const char* pipeline;
    };
    for (const Case& c : {
             Case{"| head -3", "\"$@\" 2>&1 | head -3; echo \"status=${PIPESTATUS[0]}\""},
             // The reader gone before the first line: the very first write fails.
             Case{"a pipe closed at once",
                  "exec 3>&1; \"$@\" 2>&1 | true; echo \"status=${PIPESTATUS[0]}\" >&3"},
         }) {
        SCOPED_TRACE(c.what);
        PracticeFixture practice(patients, config);
        const Program program(practice);
        std::vector<std::string> arguments = {"-c", c.pipeline, "bash", kProgram};
        for (const std::string& argument : program.on(practice, {"--yes"})) {
            arguments.push_back(argument);
        }
        const ChildResult shell =
            testing_support::runChild("/bin/bash", arguments,
                                      {"XDG_DATA_HOME=" + program.dataHome().string(),
                                       "XDG_CONFIG_HOME=" + program.configHome().string()});
        ASSERT_TRUE(shell.exitedWith(0)) << shell.describe();
        // 141 would be 128 + SIGPIPE.
        EXPECT_TRUE(contains(shell.out, "status=0\n")) << shell.out;
        EXPECT_EQ(practice.badges(), read.badges());
        EXPECT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"),
                  read.config("select ID || '|' || BADGE from AG1 order by ID"));
        EXPECT_EQ(practice.badges().back(),
                  std::to_string(kPatients) + ":" + std::to_string(kPatients));
        // Finished: the report is there, the journal gone.
        std::vector<fs::path> files = program.journalFiles();
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), 2U);
        EXPECT_EQ(files[1].extension(), ".csv");
    }
}

// A lost server or a full volume at a chosen call of the client library (the fault
// client stands in for it): before the run's first change the program says that
// nothing changed and exits 1; after it, 3, saying that the same command completes
// the run, which it then does, row by row as one uninterrupted run. The engine's text
// follows the program's words.
TEST(CommandLine, EveryStopSaysWhatChangedAndWhatCompletesIt) {
    PracticeFixture uninterrupted(threePatients(), agendaSql());
    const Program reference(uninterrupted);
    ASSERT_TRUE(reference.run(reference.on(uninterrupted, {"--yes"})).exitedWith(0));
    const auto rows = [](const PracticeFixture& practice) {
        std::vector<std::string> all = practice.badges();
        for (const std::string& row : practice.config(
                 "select ID || '|' || coalesce(BADGE, '<null>') from AG1 order by ID")) {
            all.push_back(row);
        }
        return all;
    };
    // Commits with retaining: the two records, both marked at work, then per patient
    // its own and its table's; the 11th ends the run's records.
    struct Case {
        const char* what;
        int commit;
        const char* action;
        int status;
        std::vector<const char*> words;
    };
    const char* const kNothingChanged =
        "La conversione non è stata avviata e nessun codice è stato cambiato. Avviare di nuovo "
        "lo stesso comando per riprovare.";
    const char* const kCompletes =
        "Avviare di nuovo lo stesso comando per completare la conversione";
    const char* const kConcludes = "Avviare di nuovo lo stesso comando per concluderla";
    const char* const kLost = "Error reading data from the connection";
    const char* const kFull = "/fault-injected/database.fdb";
    for (const Case& c : {
             Case{"server lost while the run is recorded",
                  1,
                  fault_client::kLostConnection,
                  1,
                  {kNothingChanged, kLost}},
             Case{"volume full while the journal is written",
                  2,
                  fault_client::kDiskFull,
                  1,
                  {kNothingChanged, kFull}},
             Case{"server lost at the second patient",
                  7,
                  fault_client::kLostConnection,
                  3,
                  {"La conversione si è fermata al paziente CODICE_CLIENTE 20", kCompletes, kLost}},
             Case{"volume full at the second patient's table",
                  8,
                  fault_client::kDiskFull,
                  3,
                  {"nella tabella AG1", kCompletes, kFull}},
             Case{"server lost after the last patient",
                  11,
                  fault_client::kLostConnection,
                  3,
                  {"Tutti i pazienti hanno già il nuovo codice", kConcludes, kLost}},
             Case{"volume full after the last patient",
                  11,
                  fault_client::kDiskFull,
                  3,
                  {"Tutti i pazienti hanno già il nuovo codice", kConcludes, kFull}},
         }) {
        SCOPED_TRACE(c.what);
        PracticeFixture practice(threePatients(), agendaSql());
        const Program program(practice);
        const std::vector<std::string> before = rows(practice);
        const ChildResult stopped = testing_support::runChild(
            kProgram, program.on(practice, {"--yes"}),
            {"XDG_DATA_HOME=" + program.dataHome().string(),
             "XDG_CONFIG_HOME=" + program.configHome().string(),
             "LD_LIBRARY_PATH=" + testing_support::faultClientFolder(),
             std::string(fault_client::kEntryVariable) + "=isc_commit_retaining",
             std::string(fault_client::kAtVariable) + "=" + std::to_string(c.commit),
             std::string(fault_client::kActionVariable) + "=" + c.action});
        EXPECT_TRUE(stopped.exitedWith(c.status)) << stopped.describe();
        std::size_t at = 0;
        for (const char* words : c.words) {
            // In this order: the program's words, then the engine's.
            const std::size_t found = stopped.err.find(words, at);
            EXPECT_NE(found, std::string::npos) << words << "\nnot after " << at << " in:\n"
                                                << stopped.err;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_FALSE(contains(stopped.out, "Finito!")) << stopped.out;
        if (c.status == 1) {
            EXPECT_EQ(rows(practice), before);
        }
        const ChildResult again = program.run(program.on(practice, {"--yes"}));
        ASSERT_TRUE(again.exitedWith(0)) << again.describe();
        EXPECT_EQ(rows(practice), rows(uninterrupted));
    }
}

// A server that stops answering in the middle of a run (SIGSTOP: its connections
// stay, as behind a cut network): a stop request still ends the program within 5 s,
// with 3 and its message, and the same command then completes the run.
TEST(CommandLine, AStopRequestWhileTheServerDoesNotAnswerEndsTheProgramInTime) {
    constexpr int kPatients = 1000;
    testing_support::TestServer server;
    const auto [patients, config] = numberedPractice(kPatients);
    server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql() + patients);
    server.createDatabase("Agenda.fdb", config);
    PracticeFixture practice(PracticeFixture::Existing{}, server.url("Pazienti.fdb"),
                             server.url("Agenda.fdb"));
    const Program program(practice);
    const fs::path settings = program.configHome() / "Project1";
    fs::create_directories(settings);
    std::ofstream(settings / "Project1.credentials")
        << "user_name=SYSDBA\npassword=" << testing_support::kTestPassword << "\n";
    fs::permissions(settings / "Project1.credentials",
                    fs::perms::owner_read | fs::perms::owner_write);

    StartedProgram started(program, program.on(practice, {"--yes"}), practice.dir.file("run.log"));
    // Only bounds against a hung program, never a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!contains(started.output(), "Pazienti ") && !started.ended() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(started.ended()) << started.output();
    server.pause();
    // Also when an assertion ends the test early.
    struct ResumeAtEnd {
        const testing_support::TestServer& server;
        ~ResumeAtEnd() { server.resume(); }
    } const resumeAtEnd{server};
    // The run now waits in a call for an answer that does not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(started.ended()) << started.output();
    const auto signalled = std::chrono::steady_clock::now();
    started.signal(SIGTERM);
    const std::optional<int> status = started.endsWithin(std::chrono::seconds(5));
    ASSERT_TRUE(status) << "still running 5 s after the signal:\n" << started.output();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::cout << "stop_with_server_not_answering_seconds: " << seconds << "\n";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 3) << started.output();
    EXPECT_TRUE(contains(started.output(),
                         "Project1: interrotto da un segnale mentre la conversione attendeva il "
                         "server, che non ha risposto entro 3 secondi: la conversione è fermata a "
                         "metà. Avviare di nuovo lo stesso comando per completare la conversione"))
        << started.output();

    server.resume();
    // The server drops the ended program's attachment, and with it its lock, once it
    // reads the closed connection.
    ChildResult again;
    for (int attempt = 0; attempt < 50; ++attempt) {
        again = program.run(program.on(practice, {"--yes"}));
        if (!contains(again.err, "al lavoro")) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(again.exitedWith(0)) << again.describe();
    EXPECT_TRUE(contains(again.err, "Una conversione precedente si è interrotta")) << again.err;
    std::vector<std::string> expectedPatients;
    std::vector<std::string> expectedRows;
    for (int i = 1; i <= kPatients; ++i) {
        expectedPatients.push_back(std::to_string(i) + ":" + std::to_string(i));
        expectedRows.push_back(std::to_string(i) + "|" + std::to_string(i));
    }
    EXPECT_EQ(practice.badges(), expectedPatients);
    EXPECT_EQ(practice.config("select ID || '|' || BADGE from AG1 order by ID"), expectedRows);
}

// A closed terminal (SIGHUP) and Ctrl+\\ (SIGQUIT) during a run stop it after the
// current record, as SIGTERM does: status 3, every record whole.
TEST(CommandLine, SighupAndSigquitDuringARunStopItAfterARecord) {
    constexpr int kPatients = 150;
    for (const int signal : {SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const auto [patients, config] = numberedPractice(kPatients);
        PracticeFixture practice(patients, config);
        const Program program(practice);
        StartedProgram started(program, program.on(practice, {"--yes"}),
                               practice.dir.file("run.log"));
        // Only a bound against a hung program, never a measure of speed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!contains(started.output(), "Pazienti 1/") && !started.ended() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(started.ended()) << started.output();
        started.signal(signal);
        const std::optional<int> status = started.endsWithin(std::chrono::seconds(30));
        ASSERT_TRUE(status) << started.output();
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 3) << started.output();
        const std::vector<std::string> done = practice.patients(
            "select count(*) from ANAGRAFICA where BADGE = cast(CODICE_CLIENTE as varchar(20))");
        EXPECT_LT(std::stoi(done.at(0)), kPatients) << started.output();
        EXPECT_EQ(practice.config("select count(*) from AG1 where BADGE = cast(ID as varchar(20))"),
                  done);
    }
}

// The question is asked on a terminal; a stop signal (a closed terminal's SIGHUP too)
// while it waits for the answer
// ends the program with 1 at once, and nothing has changed.
TEST(CommandLine, AStopSignalAtTheQuestionEndsTheProgramAndChangesNothing) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        PracticeFixture practice(threePatients(), agendaSql());
        const Program program(practice);
        const std::vector<std::string> before = content(practice);
        std::vector<std::string> arguments = program.on(practice, {});
        arguments.insert(arguments.begin(), kProgram);
        std::vector<char*> argv = testing_support::execPointers(arguments);
        std::vector<std::string> environment =
            testing_support::environmentWith({"XDG_DATA_HOME=" + program.dataHome().string(),
                                              "XDG_CONFIG_HOME=" + program.configHome().string()});
        std::vector<char*> envp = testing_support::execPointers(environment);

        int terminal = -1;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execve(kProgram.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        std::string shown;
        // Only bounds against a hung program, never a measure of speed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!contains(shown, "[s/N]") && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{terminal, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[512];
                const ssize_t got = ::read(terminal, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                shown.append(buffer, static_cast<std::size_t>(got));
            }
        }
        ASSERT_TRUE(contains(shown, "[s/N]")) << shown;
        ::kill(pid, signal);
        int status = 0;
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ::close(terminal);
                FAIL() << "the program hung after the signal:\n" << shown;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(terminal);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(content(practice), before);
        for (const fs::path& file : program.journalFiles()) {
            EXPECT_NE(file.extension(), ".journal") << file;
        }
    }
}

// Sends the signal and expects the end at once of a program that waits before any
// change, with 1; "" when so.
std::string endsAtOnceOn(StartedProgram& started, int signal) {
    // The outcome is returned as text instead of asserted here, so a failure is reported at the
    // line of the calling test, together with its SCOPED_TRACE.
    started.signal(signal);
    // Only a bound against a hung program: the wait alone would take minutes.
    const std::optional<int> status = started.endsWithin(std::chrono::seconds(5));
    if (!status) {
        return "the program did not end:\n" + started.output();
    }
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. A program
    // killed by the signal fails here as well.
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 1) {
        return "ended with status " + std::to_string(*status) + ":\n" + started.output();
    }
    return {};
}

// Searched as a whole sentence, so a message that leaves out either the signal or the unchanged
// codes does not pass.
const char* const kEndedBeforeAnyChange =
    "Project1: interrotto da un segnale: la conversione non è stata avviata e nessun codice è "
    "stato cambiato.\n";

// Before the first change a signal ends the program at once, whatever it waits for:
// here the connection to a server that never answers.
TEST(CommandLine, AStopSignalBeforeAnyChangeEndsTheProgramAtOnceSayingNothingChanged) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    const BlackHole blackHole;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path log = practice.dir.file(std::to_string(signal) + ".log");
        StartedProgram started(
            program,
            {"--check", "--patients", blackHole.database(), "--config", practice.configPath}, log);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_FALSE(started.ended()) << started.output();
        EXPECT_EQ(endsAtOnceOn(started, signal), "");
        EXPECT_TRUE(contains(started.output(), kEndedBeforeAnyChange)) << started.output();
    }
}

// A FIFO planted where the check reads journals holds nothing up: it is named as a
// file that cannot be told apart, and the check ends by itself.
TEST(CommandLine, AFifoInTheJournalFolderDoesNotHoldTheCheck) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    fs::create_directories(program.journalFolder());
    // Owner only, as for a private folder, so that the FIFO is the one unusual thing the check
    // comes across.
    fs::permissions(program.journalFolder(), fs::perms::owner_all);
    // The name has the form and extension of a journal, so the check has to consider the file and
    // cannot pass it over as foreign.
    const fs::path fifo = program.journalFolder() / "conversione-in-corso-1-2.journal";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ChildResult result = program.run(program.on(practice, {"--check"}));
    EXPECT_TRUE(result.exitedWith(0)) << result.describe();
    EXPECT_TRUE(contains(result.out, fifo.string())) << result.out;
}

// Standard output, or output and errors, closed by the caller: they are the null
// device while the libraries open their files, and the report goes nowhere else.
TEST(CommandLine, ClosedStandardStreamsAreTheNullDevice) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    const std::vector<std::string> before = content(practice);
    const BlackHole blackHole;
    // With 1 alone closed, the errors still reach the log and would show a report that had strayed
    // there. With both closed, the log stays without output and the exit status and the databases
    // are what tell.
    for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{1, 2}}) {
        SCOPED_TRACE(closed.size() == 1 ? "1 closed" : "1 and 2 closed");
        const fs::path log = practice.dir.file(std::to_string(closed.size()) + ".log");
        StartedProgram checking(program, program.on(practice, {"--check"}), log, closed);
        // Only a bound against a hung program.
        const std::optional<int> status = checking.endsWithin(std::chrono::seconds(60));
        ASSERT_TRUE(status) << checking.output();
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << checking.output();
        EXPECT_FALSE(contains(checking.output(), "Esito:")) << checking.output();
        // A newly opened file takes the lowest free descriptor. If 1 were left free, a database
        // file could get it and the report would be written into that file; unchanged content
        // shows that this did not happen.
        EXPECT_EQ(content(practice), before);

        // Seen while the client library waits for a connection.
        StartedProgram waiting(
            program,
            {"--check", "--patients", blackHole.database(), "--config", practice.configPath}, log,
            closed);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_FALSE(waiting.ended()) << waiting.output();
        for (const int fd : closed) {
            std::error_code error;
            // The link in /proc names what a descriptor has open at this moment. With the error
            // code, a descriptor that is not open gives an empty path, which fails the comparison
            // instead of throwing.
            EXPECT_EQ(
                fs::read_symlink(
                    "/proc/" + std::to_string(waiting.pid()) + "/fd/" + std::to_string(fd), error),
                "/dev/null")
                << fd;
        }
        EXPECT_EQ(endsAtOnceOn(waiting, SIGTERM), "");
    }
}

// The embedded engine's lock folder belongs to the group firebird (0770): an account
// outside it is told what an administrator does, not only "Permission denied".
TEST(CommandLine, AnAccountOutsideTheGroupFirebirdIsToldHowToJoinIt) {
    struct stat lockFolder {};
    if (::geteuid() != 0 || ::stat("/tmp/firebird", &lockFolder) != 0 ||
        (lockFolder.st_mode & S_IRWXO) != 0 || !fs::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root, setpriv and the lock folder /tmp/firebird closed to others";
    }
    PracticeFixture practice(threePatients(), agendaSql());
    const testing_support::TempDir home;
    fs::permissions(home.path(), fs::perms::all);
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path settings = home.path() / "config" / "Project1";
    fs::create_directories(settings);
    std::ofstream(settings / "Project1.credentials") << "user_name=sysdba\npassword=x\n";
    for (const fs::path& file : {home.path() / "config", settings.parent_path() / "Project1",
                                 settings / "Project1.credentials"}) {
        ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0) << file;
    }
    fs::permissions(settings / "Project1.credentials", fs::perms::owner_read);
    std::vector<std::string> arguments = {
        "--reuid=nobody", "--regid=" + std::to_string(nobody->pw_gid),
        "--clear-groups", "--",
        kProgram,         "--check"};
    for (const fs::path& database :
         {fs::path(practice.patientsPath), fs::path(practice.configPath)}) {
        const fs::path copy = home.path() / database.filename();
        fs::copy_file(database, copy);
        fs::permissions(copy, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                  ~fs::perms::others_exec);
        arguments.push_back(database == fs::path(practice.patientsPath) ? "--patients"
                                                                        : "--config");
        arguments.push_back(copy.string());
    }
    const ChildResult result = testing_support::runChild(
        "/usr/bin/setpriv", arguments,
        // The engine's own lock folder, whatever the caller's FIREBIRD_LOCK says.
        {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
         "XDG_DATA_HOME=" + (home.path() / "data").string(), "FIREBIRD_LOCK=/tmp/firebird"});
    EXPECT_TRUE(result.exitedWith(1)) << result.describe();
    EXPECT_TRUE(contains(result.err, "/tmp/firebird")) << result.err;
    EXPECT_TRUE(contains(result.err, "deve far parte del gruppo firebird")) << result.err;
    EXPECT_TRUE(contains(result.err, "\"adduser nobody firebird\"")) << result.err;
}

// A path with an accent, in a UTF-8 locale, opens as it does in the window.
TEST(CommandLine, OpensAPathWithAnAccentInTheUsersLocale) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    const fs::path folder = practice.dir.path() / "Città";
    fs::create_directories(folder);
    std::vector<std::string> arguments = {"--check"};
    for (const auto& [option, file] : {std::pair{"--patients", practice.patientsPath},
                                       std::pair{"--config", practice.configPath}}) {
        // The accent is in the folder and in the file name, and the name has a blank too, so each
        // part of the path has to survive the conversion between encodings.
        const fs::path copy = folder / ("Archivio è " + fs::path(file).filename().string());
        fs::copy_file(file, copy);
        arguments.insert(arguments.end(), {option, copy.string()});
    }
    // Calls runChild directly because Program::run sets only the two user folders, and here the
    // locale has to be fixed as well.
    const ChildResult result =
        testing_support::runChild(kProgram, arguments,
                                  {"LC_ALL=C.UTF-8", "XDG_DATA_HOME=" + program.dataHome().string(),
                                   "XDG_CONFIG_HOME=" + program.configHome().string()});
    EXPECT_TRUE(result.exitedWith(0)) << result.describe();
    // The report must show the path with its accents intact, not only open the file.
    EXPECT_TRUE(contains(result.out, "Città/Archivio è ")) << result.out;
}

// An error names the program and, when opening, the database it comes from.
TEST(CommandLine, AnErrorNamesTheProgramAndTheDatabase) {
    PracticeFixture practice(threePatients(), agendaSql());
    const Program program(practice);
    const ChildResult swapped = program.run(
        {"--check", "--patients", practice.configPath, "--config", practice.patientsPath});
    EXPECT_TRUE(swapped.exitedWith(1)) << swapped.describe();
    EXPECT_EQ(swapped.err.rfind("Project1: Il database dei pazienti " + practice.configPath +
                                    " non ha la tabella ANAGRAFICA: ",
                                0),
              0U)
        << swapped.err;
    EXPECT_TRUE(contains(swapped.err, "ANAGRAFICA")) << swapped.err;

    const ChildResult missing = program.run(
        {"--check", "--patients", practice.patientsPath, "--config", practice.configPath + ".x"});
    EXPECT_TRUE(missing.exitedWith(1)) << missing.describe();
    EXPECT_EQ(missing.err.rfind("Project1: Il database di configurazione " + practice.configPath +
                                    ".x non si può aprire: ",
                                0),
              0U)
        << missing.err;
}

}  // namespace
