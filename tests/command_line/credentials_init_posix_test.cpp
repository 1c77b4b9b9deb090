// --init-credentials as a user runs it on a terminal: the user's own owner-only
// setting, the password never shown, an existing setting never overwritten, and
// the program then opens the databases with it.

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/temp_dir.h"
#include "texts/operator_texts.h"

namespace {

namespace fs = std::filesystem;

// Starts the built program with --init-credentials and checks the credentials file it leaves under
// a throwaway XDG_CONFIG_HOME. onTerminal forks it onto a pseudo-terminal, types each answer once
// its prompt has appeared, and hands back everything shown with the raw wait status. The piped
// test goes through /bin/sh instead, because there standard input has to be a file. Two tests then
// start the program again with the same XDG_CONFIG_HOME on practice databases, which proves that
// the written file works and not only that it reads as expected.
const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

// An empty part counts as found, because find returns 0 for it, so an optional text has to be
// tested for empty before it is looked for.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program on a terminal of its own, answered line by line when it asks.
struct TerminalRun {
    // Standard output and standard error together, plus whatever the terminal echoes of the typed
    // answers.
    std::string shown;
    // The raw waitpid value, to be read with WIFEXITED and WEXITSTATUS. A run killed at the
    // deadline fails the WIFEXITED checks of the tests.
    int status = -1;
};
// Each answer pairs a part of a prompt with the line to type, and they are used strictly in order.
// A prompt that never comes leaves its answer and the later ones untyped; the caller notices from
// the text shown or the status. An empty answer sends a bare Enter.
TerminalRun onTerminal(const std::vector<std::string>& environmentEntries,
                       const std::vector<std::pair<std::string, std::string>>& answers,
                       const fs::path& workingFolder = {}) {
    // Everything execve needs is built before the fork, so the child only has to change folder and
    // exec. The string vectors stay in named variables because the pointer vectors own nothing.
    std::vector<std::string> arguments = {kProgram, "--init-credentials"};
    std::vector<char*> argv = testing_support::execPointers(arguments);
    std::vector<std::string> environment = testing_support::environmentWith(environmentEntries);
    std::vector<char*> envp = testing_support::execPointers(environment);
    int terminal = -1;
    // The child gets the new terminal as its standard input, output and error and as its
    // controlling terminal; the parent keeps the other end in terminal.
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Changing folder in the child leaves the test process where it is. _exit skips the exit
        // handlers and stream buffers copied from the test process.
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(kProgram.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    TerminalRun run;
    std::size_t answered = 0;
    int status = 0;
    // Only a bound against a hung program, never a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Zero means still running. Once the child has ended, this same call has reaped it and filled
    // status, so no further wait is needed.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        // The 50 ms limit brings the loop back to waitpid and the deadline even when the program
        // is silent. Reading while it runs also keeps a full terminal buffer from blocking it.
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
            char buffer[512];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0) {
                run.shown.append(buffer, static_cast<std::size_t>(got));
            }
        }
        // The search covers all the text so far, since a prompt may arrive split over two reads. A
        // prompt part must therefore not occur in earlier output, or its answer would be typed too
        // soon.
        if (answered < answers.size() && contains(run.shown, answers[answered].first)) {
            const std::string line = answers[answered].second + "\n";
            EXPECT_EQ(::write(terminal, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
            ++answered;
        }
    }
    // What the program wrote last, after it ended.
    char buffer[512];
    // With the child gone nothing holds its side of the terminal, so read hands over what is left
    // and then returns 0 or an error instead of waiting.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        run.shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    run.status = status;
    return run;
}

// A file that cannot be opened gives "", so a comparison with an expected text fails instead of
// throwing.
std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InitCredentials, WritesTheUsersOwnSettingWithoutShowingThePasswordAndNeverOverwrites) {
    testing_support::PracticeFixture practice(
        testing_support::patientInsertSql(10, 0, "3"),
        testing_support::settingsRowSql({"A=AG1"}) +
            "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n");
    const testing_support::TempDir home;
    const fs::path setting = home.path() / "Project1" / "Project1.credentials";
    const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + home.path().string()};

    // The empty last answer declines the backup folder, which is why the file expected below has
    // two lines only.
    const TerminalRun first = onTerminal(environment, {{"Utente del database: ", "sysdba"},
                                                       {"Password", "Segreta-77"},
                                                       {"Cartella delle copie", ""}});
    ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.shown;
    // Catches both a program that prints the password and a terminal left echoing it.
    EXPECT_FALSE(contains(first.shown, "Segreta-77")) << first.shown;
    EXPECT_TRUE(contains(first.shown, "Credenziali scritte in " + setting.string())) << first.shown;
    EXPECT_EQ(fileText(setting), "user_name=sysdba\npassword=Segreta-77\n");
    for (const fs::path& path : {setting, setting.parent_path()}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // 077 masks the group and other bits: mode 0600 gives 0, while 0640 would give 040 and
        // fail.
        EXPECT_EQ(status.st_mode & 077, 0U) << path;
    }

    // A second time changes nothing and asks nothing.
    const TerminalRun second = onTerminal(environment, {});
    // No answers are supplied, so a program that did ask would wait until the deadline, be killed
    // and fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 1) << second.shown;
    EXPECT_TRUE(contains(second.shown, "c'è già")) << second.shown;
    EXPECT_FALSE(contains(second.shown, "Utente del database")) << second.shown;
    EXPECT_EQ(fileText(setting), "user_name=sysdba\npassword=Segreta-77\n");

    // The program opens the databases with it.
    const testing_support::ChildResult check = testing_support::runChild(
        kProgram, {"--check", "--patients", practice.patientsPath, "--config", practice.configPath},
        {"XDG_CONFIG_HOME=" + home.path().string(),
         "XDG_DATA_HOME=" + (home.path() / "data").string()});
    EXPECT_TRUE(check.exitedWith(0)) << check.describe();
}

// An empty answer writes nothing.
TEST(InitCredentials, AnEmptyAnswerWritesNothing) {
    const testing_support::TempDir home;
    const TerminalRun run = onTerminal({"XDG_CONFIG_HOME=" + home.path().string()},
                                       {{"Utente del database: ", "sysdba"}, {"Password", ""}});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.shown;
    EXPECT_TRUE(contains(run.shown, "non sono state scritte")) << run.shown;
    // The file must be absent, not just empty: one that exists makes the next --init-credentials
    // refuse.
    EXPECT_FALSE(fs::exists(home.path() / "Project1" / "Project1.credentials"));
}

// The backup folder offered last: Enter for none; a folder that a run could not copy
// into is told and asked again; the one accepted is written as an absolute path, and
// a run started with that setting copies both databases into it.
TEST(InitCredentials, OffersTheBackupFolderCheckedAsARunWouldUseIt) {
    const testing_support::TempDir dir;
    const fs::path copies = dir.path() / "copie";
    fs::create_directories(copies);
    // A plain file used below as if it were a folder, so that "file/sotto" cannot exist.
    std::ofstream(dir.file("file")) << "x";
    struct Case {
        std::string name;
        std::vector<std::string> folderAnswers;  // the first one, then after a refusal
        std::string told;                        // what the refusal says, "" for none
        std::string written;                     // the backup_folder line's value
    };
    const std::string missing = (dir.path() / "manca").string();
    const std::string underFile = (dir.path() / "file" / "sotto").string();
    // The second row types "copie" with dir as the working folder and expects dir's full path plus
    // "copie" in the file.
    const Case cases[] = {
        {"absolute", {copies.string()}, "", copies.string()},
        {"relative to where it is typed", {"copie"}, "", copies.string()},
        {"missing, then another",
         {missing, copies.string()},
         texts::backupFolderMissingThere(missing),
         copies.string()},
        {"under a file, then none",
         {underFile, ""},
         texts::backupFolderMissingThere(underFile),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::TempDir home;
        std::vector<std::pair<std::string, std::string>> answers = {
            {"Utente del database: ", "sysdba"},
            {"Password", "masterkey"},
            {"Cartella delle copie", c.folderAnswers[0]}};
        // Tied to the prompt for asking again, so it is typed only after a refusal.
        if (c.folderAnswers.size() > 1) {
            answers.emplace_back(texts::kAskBackupFolderAgain, c.folderAnswers[1]);
        }
        const TerminalRun run =
            onTerminal({"XDG_CONFIG_HOME=" + home.path().string()}, answers, dir.path());
        ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.shown;
        // Comparing two booleans checks both directions: the second question must come after a
        // refusal and must not come otherwise.
        EXPECT_EQ(contains(run.shown, texts::kAskBackupFolderAgain), !c.told.empty()) << run.shown;
        if (!c.told.empty()) {
            EXPECT_TRUE(contains(run.shown, c.told)) << run.shown;
        }
        const fs::path setting = home.path() / "Project1" / "Project1.credentials";
        // Declining leaves the backup_folder line out altogether instead of writing it with an
        // empty value.
        const std::string expected =
            "user_name=sysdba\npassword=masterkey\n" +
            (c.written.empty() ? std::string() : "backup_folder=" + c.written + "\n");
        EXPECT_EQ(fileText(setting), expected);
        EXPECT_EQ(contains(run.shown, texts::backupFolderSet(c.written)), !c.written.empty())
            << run.shown;
        // Nothing of the check is left in the folder.
        EXPECT_TRUE(fs::is_empty(copies));
    }

    // A run with the setting written first copies both databases into the folder.
    const testing_support::TempDir home;
    const TerminalRun written = onTerminal({"XDG_CONFIG_HOME=" + home.path().string()},
                                           {{"Utente del database: ", "sysdba"},
                                            {"Password", "masterkey"},
                                            {"Cartella delle copie", copies.string()}});
    ASSERT_TRUE(WIFEXITED(written.status) && WEXITSTATUS(written.status) == 0) << written.shown;
    testing_support::PracticeFixture practice(
        testing_support::patientInsertSql(10, 0, "3"),
        testing_support::settingsRowSql({"A=AG1"}) +
            "create table AG1 (ID integer not null primary key, BADGE varchar(20));\n");
    // No --backup is given, so the folder can only come from the setting.
    const testing_support::ChildResult ran = testing_support::runChild(
        kProgram, {"--yes", "--patients", practice.patientsPath, "--config", practice.configPath},
        {"XDG_CONFIG_HOME=" + home.path().string(),
         "XDG_DATA_HOME=" + (home.path() / "data").string()});
    EXPECT_TRUE(ran.exitedWith(0)) << ran.describe();
    std::vector<std::string> made;
    for (const fs::directory_entry& entry : fs::directory_iterator(copies)) {
        made.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order; sorted, "Agenda-" comes before "Pazienti-".
    std::sort(made.begin(), made.end());
    ASSERT_EQ(made.size(), 2U) << ran.describe();
    EXPECT_EQ(made[0].rfind("Agenda-", 0), 0U) << made[0];
    EXPECT_EQ(made[1].rfind("Pazienti-", 0), 0U) << made[1];
}

// Piped in, the two credentials lines alone still write a setting without a folder,
// and a folder refused where nobody can answer again writes nothing.
TEST(InitCredentials, PipedInAFolderThatIsRefusedWritesNothing) {
    const testing_support::TempDir dir;
    struct Case {
        std::string input;
        int status;
        std::string written;  // the setting's text, "" for none
    };
    const std::string missing = (dir.path() / "manca").string();
    // Input that ends after the password and an empty third line both mean no folder. In the last
    // row a usable folder follows the refused one, to show that it is not taken as a second
    // answer.
    const Case cases[] = {
        {"sysdba\nmasterkey\n", 0, "user_name=sysdba\npassword=masterkey\n"},
        {"sysdba\nmasterkey\n\n", 0, "user_name=sysdba\npassword=masterkey\n"},
        {"sysdba\nmasterkey\n" + missing + "\n" + dir.path().string() + "\n", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const testing_support::TempDir home;
        std::ofstream(dir.file("input")) << c.input;
        // The program and the input path reach the script as $0 and $1, so they need no quoting
        // inside it. exec replaces the shell, which makes the exit status the program's own.
        const testing_support::ChildResult run = testing_support::runChild(
            "/bin/sh",
            {"-c", "exec \"$0\" --init-credentials < \"$1\"", kProgram, dir.file("input").string()},
            {"XDG_CONFIG_HOME=" + home.path().string()});
        EXPECT_TRUE(run.exitedWith(c.status)) << run.describe();
        const fs::path setting = home.path() / "Project1" / "Project1.credentials";
        if (c.written.empty()) {
            EXPECT_FALSE(fs::exists(setting));
            EXPECT_TRUE(contains(run.err, texts::backupFolderMissingThere(missing))) << run.err;
            EXPECT_TRUE(contains(run.err, texts::kCredentialsBackupFolderRefused)) << run.err;
        } else {
            EXPECT_EQ(fileText(setting), c.written);
        }
    }
}

}  // namespace
