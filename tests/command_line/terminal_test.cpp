// The program on a terminal of its own: the answers the question takes, and the stop
// signals at the prompts of --init-credentials.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/firebird_tools.h"
#include "support/practice_fixture.h"
#include "support/practice_sql.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "texts/operator_texts.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PracticeFixture;

const std::string kProgram = std::string(PROJECT1_BINARY_DIR) + "/Project1";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++found;
    }
    return found;
}

// A program (this one by default) started on a pseudo-terminal; killed with the
// object.
class OnTerminal {
public:
    OnTerminal(std::vector<std::string> arguments, const std::vector<std::string>& entries,
               const std::string& program = kProgram) {
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv = testing_support::execPointers(arguments);
        std::vector<std::string> environment = testing_support::environmentWith(entries);
        std::vector<char*> envp = testing_support::execPointers(environment);
        pid_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execve(program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~OnTerminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(terminal_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    // Reads what the program shows until the text has been shown `times` times or the
    // program ended; only a bound against a hung program, never a measure of speed.
    bool waitFor(const std::string& text, std::size_t times = 1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count(shown, text) < times && std::chrono::steady_clock::now() < deadline) {
            if (!readSome(100)) {
                break;
            }
        }
        return count(shown, text) >= times;
    }
    void type(const std::string& text) const {
        [[maybe_unused]] const ssize_t written = ::write(terminal_, text.data(), text.size());
    }
    void signal(int number) const { ::kill(pid_, number); }
    // The wait status once the program ended within the time.
    std::optional<int> endsWithin(std::chrono::milliseconds time) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            readSome(10);
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                while (readSome(10)) {
                }
                return status;
            }
        }
        return std::nullopt;
    }
    // The terminal's echo, as the program left it.
    bool echoOn() const {
        termios settings{};
        return ::tcgetattr(terminal_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    std::string shown;

private:
    // False once nothing more can be read.
    bool readSome(int milliseconds) {
        pollfd ready{terminal_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0) {
            return ready.revents == 0;
        }
        char buffer[512];
        const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        shown.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int terminal_ = -1;
    pid_t pid_ = -1;
};

bool exitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// "y" and "yes" are not taken as No without a word: the question comes once more,
// saying what it takes; the second answer decides, and anything but Yes is No.
TEST(TerminalQuestion, AnAnswerThatIsNeitherYesNorNoIsAskedOnceMore) {
    struct Case {
        std::vector<std::string> answers;
        std::size_t questions;
        bool runs;
    };
    const Case cases[] = {
        {{"s"}, 1, true},        {{"sì"}, 1, true},      {{"SI"}, 1, true},
        {{"n"}, 1, false},       {{"no"}, 1, false},     {{""}, 1, false},
        {{"yes", "s"}, 2, true}, {{"y", "y"}, 2, false}, {{"boh", "no"}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.front() + " then " + (c.answers.size() > 1 ? c.answers[1] : "-"));
        PracticeFixture practice(testing_support::patientInsertSql(1, 0, "7"),
                                 testing_support::settingsRowSql({"A=AG"}) +
                                     testing_support::appointmentTableSql("AG", {"7"}));
        OnTerminal program({"--patients", practice.patientsPath, "--config", practice.configPath},
                           {"XDG_DATA_HOME=" + (practice.dir.path() / "data").string()});
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_TRUE(program.waitFor("[s/N]", i + 1)) << program.shown;
            program.type(c.answers[i] + "\n");
        }
        const std::optional<int> status = program.endsWithin(std::chrono::seconds(30));
        EXPECT_TRUE(exitedWith(status, c.runs ? 0 : 1)) << program.shown;
        EXPECT_EQ(count(program.shown, "[s/N]"), c.questions) << program.shown;
        EXPECT_EQ(count(program.shown, texts::kAnswerYesOrNo), c.questions - 1) << program.shown;
        EXPECT_EQ(practice.badges(), std::vector<std::string>{c.runs ? "1:1" : "1:7"});
    }
}

// A stop signal at any prompt ends --init-credentials at once, with the echo on
// again and nothing written.
TEST(TerminalCredentials, AStopSignalAtAPromptEndsAtOnceWithTheEchoBack) {
    enum Prompt { User, Password, BackupFolder };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Prompt prompt : {User, Password, BackupFolder}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", prompt " + std::to_string(prompt));
            const testing_support::TempDir home;
            OnTerminal program({"--init-credentials"}, {"XDG_CONFIG_HOME=" + home.path().string()});
            ASSERT_TRUE(program.waitFor(texts::kAskUserName)) << program.shown;
            if (prompt != User) {
                program.type("SYSDBA\n");
                ASSERT_TRUE(program.waitFor(texts::kAskPassword)) << program.shown;
                // The prompt is written once the echo is off.
                EXPECT_FALSE(program.echoOn());
            }
            if (prompt == BackupFolder) {
                program.type("masterkey\n");
                ASSERT_TRUE(program.waitFor(texts::kAskBackupFolder)) << program.shown;
            }
            program.signal(signal);
            const std::optional<int> status = program.endsWithin(std::chrono::seconds(5));
            EXPECT_TRUE(exitedWith(status, 1)) << program.shown;
            EXPECT_TRUE(program.echoOn());
            EXPECT_TRUE(contains(program.shown, texts::kCredentialsInterrupted)) << program.shown;
            EXPECT_FALSE(fs::exists(home.path() / "Project1" / "Project1.credentials"));
        }
    }
}

// The commands of the check's last line, as they are pasted into a shell.
std::string suggestedCommands(const std::string& checkOutput) {
    const std::string marker = "(o con --backup CARTELLA): ";
    const std::size_t start = checkOutput.rfind(marker);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t from = start + marker.size();
    return checkOutput.substr(from, checkOutput.find('\n', from) - from);
}

// The lines a file holds.
std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A folder whose name a shell would read as commands, and a database file whose name
// ends in a backslash: pasted into a shell, the line hands gbak each path whole and
// runs nothing else. A gbak of the test's own records its arguments.
TEST(SuggestedBackup, AHostileFolderNameRunsNoCommandWhenTheLineIsPasted) {
    const testing_support::TempDir dir;
    const fs::path folder = dir.path() / "z;touch X;x 'q' $(touch Y) \\\"";
    fs::create_directories(folder);
    const fs::path patients = testing_support::createDatabase(
        folder / "Pazienti\\", testing_support::anagraficaTableSql(), 1);
    const fs::path config = testing_support::createDatabase(
        folder / "Agenda.fdb", testing_support::settingsRowSql({"A=AG"}) +
                                   testing_support::appointmentTableSql("AG", {"7"}));
    const testing_support::ChildResult checked = testing_support::runChild(
        kProgram, {"--check", "--patients", patients.string(), "--config", config.string()},
        {"XDG_DATA_HOME=" + (dir.path() / "data").string()});
    ASSERT_TRUE(checked.exitedWith(0)) << checked.describe();
    const std::string commands = suggestedCommands(checked.out);
    ASSERT_EQ(commands.rfind("gbak -b -user sysdba ", 0), 0U) << checked.out;

    const fs::path bin = dir.path() / "bin";
    const fs::path work = dir.path() / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    std::ofstream(bin / "gbak") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                << (dir.path() / "arguments").string() << "'\n";
    fs::permissions(bin / "gbak", fs::perms::owner_all);
    const testing_support::ChildResult pasted =
        testing_support::runChild("/bin/sh", {"-c", "cd '" + work.string() + "' && " + commands},
                                  {"PATH=" + bin.string() + ":/usr/bin:/bin"});
    EXPECT_TRUE(pasted.exitedWith(0)) << pasted.describe() << "\n" << commands;
    const std::vector<std::string> arguments = linesOf(dir.path() / "arguments");
    ASSERT_EQ(arguments.size(), 10U) << commands;
    EXPECT_EQ(arguments[3], patients.string()) << commands;
    EXPECT_EQ(arguments[8], config.string()) << commands;
    EXPECT_EQ(arguments[9].rfind((folder / "Agenda-").string(), 0), 0U) << commands;
    EXPECT_TRUE(fs::is_empty(work)) << commands;
}

// For a pair on a server, the line reads the server's password without showing it
// into ISC_PASSWORD, where gbak takes it: pasted into a shell on a terminal and
// answered, it takes both copies; the password is printed nowhere.
TEST(SuggestedBackup, ForAServerTheLineAsksThePasswordUnseenAndWorks) {
    testing_support::TestServer server;
    server.createDatabase("Pazienti.fdb", testing_support::anagraficaTableSql());
    server.createDatabase("Agenda.fdb", testing_support::settingsRowSql({"A=AG"}) +
                                            testing_support::appointmentTableSql("AG", {"7"}));
    const testing_support::TempDir dir;
    const fs::path settings = dir.path() / "config" / "Project1";
    fs::create_directories(settings);
    fs::permissions(dir.path() / "config", fs::perms::owner_all);
    std::ofstream(settings / "Project1.credentials")
        << "user_name=" << testing_support::kTestUser
        << "\npassword=" << testing_support::kTestPassword << "\n";
    fs::permissions(settings / "Project1.credentials",
                    fs::perms::owner_read | fs::perms::owner_write);
    const testing_support::ChildResult checked = testing_support::runChild(
        kProgram,
        {"--check", "--patients", server.url("Pazienti.fdb"), "--config", server.url("Agenda.fdb")},
        {"XDG_CONFIG_HOME=" + (dir.path() / "config").string(),
         "XDG_DATA_HOME=" + (dir.path() / "data").string()});
    ASSERT_TRUE(checked.exitedWith(0)) << checked.describe();
    EXPECT_FALSE(contains(checked.out, testing_support::kTestPassword)) << checked.out;
    const std::string commands = suggestedCommands(checked.out);
    ASSERT_TRUE(contains(commands, "ISC_PASSWORD")) << checked.out;

    OnTerminal shell({"-c", commands}, {"ISC_PASSWORD="}, "/bin/sh");
    ASSERT_TRUE(shell.waitFor("Password del server: ")) << shell.shown;
    shell.type(std::string(testing_support::kTestPassword) + "\n");
    const std::optional<int> status = shell.endsWithin(std::chrono::seconds(60));
    EXPECT_TRUE(exitedWith(status, 0)) << shell.shown << "\n" << commands;
    EXPECT_FALSE(contains(shell.shown, testing_support::kTestPassword)) << shell.shown;
    EXPECT_TRUE(shell.echoOn());
    std::size_t copies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(server.dataDir())) {
        copies += entry.path().extension() == ".fbk" ? 1 : 0;
    }
    EXPECT_EQ(copies, 2U) << shell.shown;
}

// Output that cannot be written is said on standard error, never a silent success:
// an error for the help, the version and the check; a run keeps its status, which
// says what it did to the databases.
TEST(FullOutput, AFailedWriteOnStandardOutputIsAnError) {
    PracticeFixture practice(testing_support::patientInsertSql(1, 0, "7"),
                             testing_support::settingsRowSql({"A=AG"}) +
                                 testing_support::appointmentTableSql("AG", {"7"}));
    const std::string databases =
        " --patients '" + practice.patientsPath + "' --config '" + practice.configPath + "'";
    for (const std::string& options : {std::string("--help"), std::string("--version"),
                                       "--check" + databases, "--yes" + databases}) {
        SCOPED_TRACE(options);
        std::string line = "exec '" + kProgram + "' ";
        line += options;
        line += " > /dev/full";
        const testing_support::ChildResult result = testing_support::runChild(
            "/bin/sh", {"-c", line}, {"XDG_DATA_HOME=" + (practice.dir.path() / "data").string()});
        const bool run = options.rfind("--yes", 0) == 0;
        EXPECT_TRUE(result.exitedWith(run ? 0 : 1)) << result.describe();
        EXPECT_TRUE(contains(result.err, "Project1: " + texts::kOutputNotWritten)) << result.err;
        if (run) {
            EXPECT_EQ(practice.badges(), std::vector<std::string>{"1:1"});
        }
    }
}

}  // namespace
