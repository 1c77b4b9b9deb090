#include "command_line/database_backup.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "database/database_error.h"
#include "database/service_manager.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "platform/stop_signals.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

// The name of the database's file without its folder and extension.
std::string fileStem(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return name.empty() ? std::string("database") : name;
}

// The folder and the name, with the folder's own separator: a server's disk may be
// another system's.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const bool backslashes =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    return folder.back() == '/' || folder.back() == '\\' ? folder + name
                                                         : folder + separator + name;
}

std::string stamp(const std::tm& moment) {
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &moment);
    return text;
}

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
    const std::size_t separator = target.databasePath.find_last_of("/\\");
    const std::string folder =
        separator == std::string::npos ? std::string() : target.databasePath.substr(0, separator);
    std::string command = "gbak -b";
    if (target.onServer) {
        command += " -se " + shellArgument(target.serviceName);
    }
    if (const std::string user = userName(connection.params()); !user.empty()) {
        command += " -user " + shellArgument(user);
    }
    return command + " " +
           shellArgument(target.onServer ? target.databasePath : connection.databaseName()) + " " +
           shellArgument(backupFileName(target.databasePath, folder, moment));
}

// A local file, made new and private before the engine writes it, so that nothing
// that stands there already is written over.
std::string reserveLocalFile(const std::string& database, const std::string& folder,
                             const std::tm& moment) {
    std::string file;
    for (int attempt = 1; attempt < 100; ++attempt) {
        file = backupFileName(database, folder, moment, attempt);
        if (platform::NewFile::createIfAbsent(std::filesystem::path(file))) {
            return file;
        }
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists));
}

// Why no file could be made in the backup folder, in the operator's words where the
// code says it all.
std::string folderProblem(const std::error_code& code) {
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory) {
        return texts::kBackupFolderMissing;
    }
    if (code == std::errc::permission_denied || code == std::errc::read_only_file_system) {
        return texts::kBackupFolderNotWritable;
    }
    return texts::backupFolderNotWritable(code.message());
}

}  // namespace

std::string backupFileName(const std::string& databaseName, const std::string& folder,
                           const std::tm& moment, int attempt) {
    std::string name = fileStem(db::serviceTarget(databaseName).databasePath) + "-" + stamp(moment);
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return inFolder(folder, name + ".fbk");
}

bool gbakNeedsPassword(const renumbering::PracticeDatabases& databases) {
    return db::serviceTarget(databases.patientsConnection.databaseName()).onServer ||
           db::serviceTarget(databases.configConnection.databaseName()).onServer;
}

std::string gbakCommands(const renumbering::PracticeDatabases& databases, const std::tm& moment) {
    return gbakCommand(databases.patientsConnection, moment) + " && " +
           gbakCommand(databases.configConnection, moment);
}

std::vector<renumbering::ReportNote> BackingUpInteraction::beforeFirstChange() {
    std::vector<renumbering::ReportNote> notes;
    if (folder_.empty()) {
        return notes;
    }
    showPreparation(texts::kTakingBackups);
    const std::tm moment = platform::localTime(std::time(nullptr));
    std::vector<std::string> taken;
    for (const auto& [side, connection] :
         {std::pair{texts::kPatientsSide, &databases_.patientsConnection},
          std::pair{texts::kConfigSide, &databases_.configConnection}}) {
        const std::string& database = connection->databaseName();
        const bool onServer = db::serviceTarget(database).onServer;
        std::string file = backupFileName(database, folder_, moment);
        try {
            if (!onServer) {
                file = reserveLocalFile(database, folder_, moment);
            } else {
                // Two databases of the same name on one server would share a name.
                for (int attempt = 2; std::find(taken.begin(), taken.end(), file) != taken.end();
                     ++attempt) {
                    file = backupFileName(database, folder_, moment, attempt);
                }
            }
        } catch (const std::system_error& error) {
            throw renumbering::RunRefused(
                texts::backupNotTaken(side, database, file, folderProblem(error.code())));
        }
        try {
            db::backupDatabase(connection->api(), database, connection->params(), file);
        } catch (const db::DatabaseError& error) {
            if (!onServer) {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(file), ignored);
            }
            throw renumbering::RunRefused(
                texts::backupNotTaken(side, database, file, error.what()));
        }
        taken.push_back(file);
        notes.push_back({texts::backupLabel(side), file});
        lines_.push_back(texts::backupLine(side, file));
    }
    // A signal while the copies were taken: the run has not changed anything yet.
    if (platform::StopSignals::requested()) {
        throw renumbering::RunRefused(texts::kStoppedBeforeAnyChange);
    }
    return notes;
}

}  // namespace command_line
