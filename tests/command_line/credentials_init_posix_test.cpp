// --init-credentials as a user runs it on a terminal: the user's own owner-only
// setting, the password never shown, an existing setting never overwritten, and
// the program then opens the databases with it.

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

namespace {

namespace fs = std::filesystem;

// Drives the built executable from outside, on a pseudo-terminal, and judges it by the text the
// terminal showed, the wait status and the file left on disk. onTerminal forks the program, types
// the prepared answers as their prompts appear and hands back transcript and status in a
// TerminalRun. A temporary folder given as XDG_CONFIG_HOME receives the setting. The first test
// uses that folder again for a second run and then for a --check, so its steps depend on their
// order.
const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program on a terminal of its own, answered line by line when it asks.
struct TerminalRun {
    // Includes the terminal's echo of what was typed, so a password echoed by the terminal would
    // be found here as well as one printed by the program.
    std::string shown;
    // Raw wait status, to be read with WIFEXITED and WEXITSTATUS; the initial -1 does not count as
    // a normal exit.
    int status = -1;
};
TerminalRun onTerminal(const std::vector<std::string>& environmentEntries,
                       const std::vector<std::pair<std::string, std::string>>& answers) {
    // Built before the fork, so the child has nothing left to do but execve or _exit.
    std::vector<std::string> arguments = {kProgram, "--init-credentials"};
    std::vector<char*> argv = testing_support::execPointers(arguments);
    std::vector<std::string> environment = testing_support::environmentWith(environmentEntries);
    std::vector<char*> envp = testing_support::execPointers(environment);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execve(kProgram.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    TerminalRun run;
    std::size_t answered = 0;
    int status = 0;
    // Only a bound against a hung program, never a measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) {
            char buffer[512];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            // Once the program has closed its side, Linux reports an error here instead of an end
            // of file; waitpid decides when the loop ends.
            if (got > 0) {
                run.shown.append(buffer, static_cast<std::size_t>(got));
            }
        }
        // Searches the whole transcript, so a prompt split over two reads is still found. Answers
        // go in order, at most one a pass: "Password" is not looked for until "sysdba" has been
        // sent.
        if (answered < answers.size() && contains(run.shown, answers[answered].first)) {
            const std::string line = answers[answered].second + "\n";
            EXPECT_EQ(::write(terminal, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
            ++answered;
        }
    }
    // What the program wrote last, after it ended.
    char buffer[512];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        run.shown.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(terminal);
    run.status = status;
    return run;
}

// A file that cannot be opened reads as "".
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

    const TerminalRun first =
        onTerminal(environment, {{"Utente del database: ", "sysdba"}, {"Password", "Segreta-77"}});
    ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.shown;
    EXPECT_FALSE(contains(first.shown, "Segreta-77")) << first.shown;
    EXPECT_TRUE(contains(first.shown, "Credenziali scritte in " + setting.string())) << first.shown;
    EXPECT_EQ(fileText(setting), "user_name=sysdba\npassword=Segreta-77\n");
    for (const fs::path& path : {setting, setting.parent_path()}) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // 077 masks the bits of group and others: 0600 & 077 is 0, while 0640 & 077 is 040 and
        // fails.
        EXPECT_EQ(status.st_mode & 077, 0U) << path;
    }

    // A second time changes nothing and asks nothing.
    const TerminalRun second = onTerminal(environment, {});
    // With no answer prepared, a program that asked would wait until the bound kills it, and
    // WIFEXITED would be false.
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
    // The empty password is sent as a bare newline, as if only Enter were pressed.
    const TerminalRun run = onTerminal({"XDG_CONFIG_HOME=" + home.path().string()},
                                       {{"Utente del database: ", "sysdba"}, {"Password", ""}});
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.shown;
    EXPECT_TRUE(contains(run.shown, "non sono state scritte")) << run.shown;
    EXPECT_FALSE(fs::exists(home.path() / "Project1" / "Project1.credentials"));
}

}  // namespace
