#include "command_line/database_backup.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "database/database_error.h"
#include "database/database_name.h"
#include "database/service_manager.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "platform/stop_signals.h"
#include "renumbering/form/database_backup.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

std::string userName(const std::vector<std::string>& paramLines) {
    constexpr std::string_view kUserName = "user_name=";
    for (const std::string& line : paramLines) {
        if (line.rfind(kUserName, 0) == 0) {
            return line.substr(kUserName.size());
        }
    }
    return {};
}

// An argument as a shell that the line is pasted into reads it back, whatever it
// holds.
std::string shellArgument(const std::string& argument) {
#ifdef _WIN32
    // A backslash is a Windows path's separator, special to no shell there.
    constexpr const char* kSpecial = " \t\n\"'&|<>;()$`*?[]#~!%^";
#else
    constexpr const char* kSpecial = " \t\n\"'&|<>;()$`*?[]#~!%^\\{}";
#endif
    if (!argument.empty() && argument.find_first_of(kSpecial) == std::string::npos) {
        return argument;
    }
#ifdef _WIN32
    // cmd and the C runtime: inside double quotes, backslashes are literal unless they
    // precede a quote (or the closing one), where they are doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"') {
                quoted.append(backslashes + 1, '\\');
            }
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, '\\');
    return quoted + "\"";
#else
    // Nothing is special inside single quotes, not even a backslash; a single quote
    // itself ends them, is given escaped, and they start again.
    std::string quoted = "'";
    for (const char c : argument) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

std::string gbakCommand(const db::Connection& connection, const std::tm& moment) {
    const db::ServiceTarget target = db::serviceTarget(connection.databaseName());
    const std::string folder(db::parentOf(target.databasePath));
    std::string command = "gbak -b";
    if (target.onServer) {
        command += " -se " + shellArgument(target.serviceName);
    }
    if (const std::string user = userName(connection.params()); !user.empty()) {
        command += " -user " + shellArgument(user);
    }
    return command + " " +
           shellArgument(target.onServer ? target.databasePath : connection.databaseName()) + " " +
           shellArgument(renumbering::backupFileName(target.databasePath, folder, moment));
}

}  // namespace

bool gbakNeedsPassword(const renumbering::PracticeDatabases& databases) {
    return db::serviceTarget(databases.patientsConnection.databaseName()).onServer ||
           db::serviceTarget(databases.configConnection.databaseName()).onServer;
}

std::string gbakCommands(const renumbering::PracticeDatabases& databases, const std::tm& moment) {
    // With "&&" the shell starts the second backup only if the first succeeded.
    return gbakCommand(databases.patientsConnection, moment) + " && " +
           gbakCommand(databases.configConnection, moment);
}

std::vector<renumbering::ReportNote> BackingUpInteraction::beforeFirstChange() {
    if (folder_.empty()) {
        return {};
    }
    showPreparation(texts::kTakingBackups);
    const std::vector<renumbering::TakenBackup> taken =
        renumbering::takeBackups(databases_, folder_, from_);
    for (const renumbering::TakenBackup& backup : taken) {
        lines_.push_back(texts::backupLine(backup.side, backup.file));
    }
    // A signal while the copies were taken: the run has not changed anything yet.
    if (platform::StopSignals::requested()) {
        throw renumbering::RunRefused(texts::kStoppedBeforeAnyChange);
    }
    return renumbering::backupNotes(taken);
}

}  // namespace command_line
