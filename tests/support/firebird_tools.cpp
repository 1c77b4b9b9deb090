/*
 * Runs the Firebird command-line tools isql-fb, gbak and gfix as child processes and turns a
 * failed run into an exception that carries the tool's output. SQL reaches isql through a
 * temporary script file, which the helpers here assemble from a dialect setting, a CREATE DATABASE
 * or CONNECT statement and the caller's text. runTool then spawns the program, drains its output
 * and waits for it, so a normal return means that the tool has exited with status 0.
 */
#include "support/firebird_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "support/child_process.h"

extern char** environ;  // NOLINT: POSIX declares it nowhere else

namespace testing_support {

namespace {

// Reads errno, so it has to be called before another system call can overwrite the value.
std::system_error systemError(const std::string& what) {
    return {errno, std::generic_category(), what};
}

// Removes the script file however isql ends.
class ScriptFile {
public:
    explicit ScriptFile(const std::string& script) {
        std::string name = (std::filesystem::temp_directory_path() / "isql-XXXXXX.sql").string();
        // The 4 is the length of ".sql". mkstemps replaces the six X characters before that suffix
        // in place, so name holds the real path afterwards.
        const int fd = mkstemps(name.data(), 4);
        if (fd < 0) {
            throw systemError("mkstemps " + name);
        }
        // The descriptor served only to create a file with a unique name; the stream below opens
        // it again by path.
        close(fd);
        path_ = name;
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << script;
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + name);
        }
    }
    ~ScriptFile() {
        std::error_code ignored;
        // The overload with an error code does not throw on a failed removal, which would end the
        // program if it escaped a destructor.
        std::filesystem::remove(path_, ignored);
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string scriptEnd(const std::string& sql) {
    // The lone ";" ends a last statement that lacks its terminator; isql ignores it
    // otherwise.
    return sql + "\n;\nCOMMIT;\n";
}

// Runs a Firebird tool with stdin from /dev/null and returns what it printed on
// stdout and stderr; throws std::runtime_error with that output (and the script,
// when one is given) when it does not exit with status 0.
std::string runTool(std::vector<std::string> args, const std::vector<std::string>& environment,
                    const std::string& script = {}) {
    std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> argv = execPointers(args);
    std::vector<char*> envp = execPointers(env);

    // Close-on-exec keeps the write end out of tool processes that other threads start,
    // which would hold the pipe open.
    std::array<int, 2> pipeFds{};
    if (pipe2(pipeFds.data(), O_CLOEXEC) != 0) {
        throw systemError("pipe2");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not inherit close-on-exec, so the tool keeps descriptors 1 and 2
    // while the original pipe ends close when it starts.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read loop below would never see end of
    // file.
    close(pipeFds[1]);
    // posix_spawnp returns its error number instead of setting errno, so systemError would report
    // the wrong cause here.
    if (spawnError != 0) {
        close(pipeFds[0]);
        throw std::system_error(spawnError, std::generic_category(), "posix_spawnp " + args[0]);
    }

    std::string output;
    std::array<char, 4096> buffer{};
    // The output is drained before waitpid: a tool that filled the pipe would block on its write
    // while this process waited for it to exit. An interrupted read is retried; another read error
    // ends the loop just as end of file does.
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer.data(), buffer.size());
        if (n > 0) {
            output.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw systemError("waitpid " + args[0]);
        }
    }
    // A tool that returns 1 is reported as "exit status 1", and one ended by SIGKILL as "signal
    // 9".
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status)
                                    ? "exit status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status));
        throw std::runtime_error(args[0] + " failed (" + how + "):\n" + output +
                                 (script.empty() ? "" : "\nscript:\n" + script));
    }
    return output;
}

}  // namespace

std::vector<std::string> testCredentials() {
    return {std::string("user_name=") + kTestUser, std::string("password=") + kTestPassword};
}

// Names are compared whole, up to the first "=": an entry "PATH=/x" drops the inherited
// "PATH=/bin" but leaves "PATHS=/y" alone. The entries themselves follow the surviving variables
// in the order given, and a name repeated among them is not merged.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
    std::vector<std::string> result;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view current(*e);
        const std::string_view name = current.substr(0, current.find('='));
        bool replaced = false;
        for (const std::string& entry : entries) {
            if (std::string_view(entry).substr(0, entry.find('=')) == name) {
                replaced = true;
            }
        }
        if (!replaced) {
            result.emplace_back(current);
        }
    }
    result.insert(result.end(), entries.begin(), entries.end());
    return result;
}

std::string sqlLiteral(const std::string& text) {
    std::string result = "'";
    // Each quote is appended a second time, so it's becomes 'it''s', and an empty text becomes ''.
    for (const char c : text) {
        result += c;
        if (c == '\'') {
            result += c;
        }
    }
    return result + "'";
}

std::string isqlConnect(const std::string& database) {
    // isql takes the name up to the next quote of the kind it began with.
    const char quote = database.find('\'') == std::string::npos ? '\'' : '"';
    // This can hold only for the double quote, as the single one is chosen only for a name without
    // any. A file it's.fdb is therefore sent as "it's.fdb", and only a name with both marks is
    // refused.
    if (database.find(quote) != std::string::npos) {
        throw std::invalid_argument("isql cannot connect to a name with both quote marks: " +
                                    database);
    }
    return "CONNECT " + (quote + database + quote) + " USER " + sqlLiteral(kTestUser) +
           " PASSWORD " + sqlLiteral(kTestPassword) + ";\n";
}

std::string runIsql(const std::string& script, const std::vector<std::string>& environment) {
    // Must live until runTool returns, because isql opens the script by its path and the
    // destructor deletes it.
    const ScriptFile file(script);
    // -b stops at the first failing statement and makes the exit status non-zero;
    // -q drops the banner.
    return runTool({"isql-fb", "-q", "-b", "-i", file.path().string()}, environment, script);
}

void restoreBackup(const std::filesystem::path& backup, const std::filesystem::path& database) {
    runTool({"gbak", "-c", "-user", kTestUser, "-password", kTestPassword, backup.string(),
             database.string()},
            {});
}

void setForcedWrites(const std::filesystem::path& file, bool on) {
    runTool({"gfix", "-user", kTestUser, "-password", kTestPassword, "-write",
             on ? "sync" : "async", file.string()},
            {});
}

std::filesystem::path createDatabase(const std::filesystem::path& file, const std::string& sql,
                                     int dialect) {
    std::error_code ignored;
    // CREATE DATABASE refuses an existing file, so one left by an earlier run goes first. A
    // missing file is no error, and a removal that fails shows up as isql's own failure.
    std::filesystem::remove(file, ignored);
    // The dialect has to be set ahead of CREATE DATABASE, since the new database takes its dialect
    // from that setting.
    runIsql("SET SQL DIALECT " + std::to_string(dialect) + ";\nCREATE DATABASE " +
            sqlLiteral(file.string()) + " USER " + sqlLiteral(kTestUser) + " PASSWORD " +
            sqlLiteral(kTestPassword) + " PAGE_SIZE 8192 DEFAULT CHARACTER SET NONE;\n" +
            scriptEnd(sql));
    return file;
}

void executeSql(const std::string& database, const std::string& sql, int dialect) {
    runIsql("SET SQL DIALECT " + std::to_string(dialect) + ";\n" + isqlConnect(database) +
            scriptEnd(sql));
}

}  // namespace testing_support
