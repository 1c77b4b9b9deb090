/*
 * Copies the patients and configuration databases, one after the other, to time-stamped files
 * through the services manager, and refuses the run if either copy fails. A local database gets
 * its file created here first, under a free name; for one on a server only the name is chosen
 * here, because the file lies on the server's disk. Both copies share one moment, so their names
 * show that they belong together. A separate probe tells beforehand whether a folder takes new
 * files, and the copies taken can be turned into notes for the report.
 */
#include "renumbering/form/database_backup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "database/database_error.h"
#include "database/database_name.h"
#include "database/service_manager.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "renumbering/run/renumbering_run.h"
#include "texts/operator_texts.h"

namespace renumbering {

namespace {

// The name of the database's file without its folder and extension.
std::string fileStem(const std::string& path) {
    const std::string_view name = db::fileStemOf(path);
    // A name with no stem would otherwise give a file that begins with the dash before the time
    // stamp.
    return name.empty() ? std::string("database") : std::string(name);
}

// The folder and the name, with the folder's own separator: a server's disk may be
// another system's.
std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    // A backslash is used only when the folder has backslashes and no slash: "C:\copie" gives
    // "C:\copie\x.fbk", while "C:/copie" and a plain "copie" are joined with a slash. A separator
    // already at the end is not doubled.
    const bool backslashes =
        folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
    const char separator = backslashes ? '\\' : '/';
    return folder.back() == '/' || folder.back() == '\\' ? folder + name
                                                         : folder + separator + name;
}

std::string stamp(const std::tm& moment) {
    // The text takes 15 characters with a four-digit year, well within the buffer.
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &moment);
    return text;
}

}  // namespace

std::string backupFileName(const std::string& databaseName, const std::string& folder,
                           const std::tm& moment, int attempt) {
    std::string name = fileStem(db::serviceTarget(databaseName).databasePath) + "-" + stamp(moment);
    // The first attempt has no number, so the usual name stays plain; the second ends in "-2", the
    // third in "-3".
    if (attempt > 1) {
        name += "-" + std::to_string(attempt);
    }
    return inFolder(folder, name + ".fbk");
}

namespace {

// A local file, made new and private before the engine writes it, so that nothing
// that stands there already is written over.
std::string reserveLocalFile(const std::string& database, const std::string& folder,
                             const std::tm& moment) {
    std::string file;
    // A file that exists makes createIfAbsent() return false and the next number is tried, up to
    // 99. A folder that cannot take files throws std::system_error instead, which takeBackups()
    // turns into a refusal just like the error below.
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
std::string folderProblem(const std::error_code& code, texts::BackupFolderFrom from) {
    // The same fault is worded differently for a folder given on the command line and one from the
    // setting, as the operator mends it in a different place. The codes are compared with
    // std::errc conditions, which match the codes of either platform's system.
    const bool option = from == texts::BackupFolderFrom::Option;
    if (code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory) {
        return option ? texts::kBackupFolderMissing : texts::kSettingBackupFolderMissing;
    }
    if (code == std::errc::permission_denied || code == std::errc::read_only_file_system) {
        return option ? texts::kBackupFolderNotWritable : texts::kSettingBackupFolderNotWritable;
    }
    return texts::backupFolderNotWritable(code.message());
}

}  // namespace

std::vector<TakenBackup> takeBackups(const PracticeDatabases& databases, const std::string& folder,
                                     texts::BackupFolderFrom from) {
    // Taken once for both databases, so that the two names carry the same stamp even when the
    // first copy lasts minutes.
    const std::tm moment = platform::localTime(std::time(nullptr));
    std::vector<TakenBackup> taken;
    for (const auto& [side, connection] :
         {std::pair{texts::kPatientsSide, &databases.patientsConnection},
          std::pair{texts::kConfigSide, &databases.configConnection}}) {
        const std::string& database = connection->databaseName();
        const bool onServer = db::serviceTarget(database).onServer;
        // Set before the attempts below, so that a refusal has a file name to show even when no
        // file could be made.
        std::string file = backupFileName(database, folder, moment);
        const auto takenAlready = [&taken](const std::string& name) {
            return std::any_of(taken.begin(), taken.end(),
                               [&name](const TakenBackup& backup) { return backup.file == name; });
        };
        try {
            if (!onServer) {
                file = reserveLocalFile(database, folder, moment);
            } else {
                // Two databases of the same name on one server would share a name.
                for (int attempt = 2; takenAlready(file); ++attempt) {
                    file = backupFileName(database, folder, moment, attempt);
                }
            }
        } catch (const std::system_error& error) {
            throw RunRefused(
                texts::backupNotTaken(side, database, file, folderProblem(error.code(), from)));
        }
        try {
            db::backupDatabase(connection->api(), database, connection->params(), file);
        } catch (const db::DatabaseError& error) {
            // The local file was made by this call, so an incomplete copy can be removed without
            // touching anyone else's file. An error in removing it is dropped in favour of the
            // backup's own, which is the one to be told. A server's file is out of reach from
            // here.
            if (!onServer) {
                std::error_code ignored;
                std::filesystem::remove(std::filesystem::path(file), ignored);
            }
            throw RunRefused(texts::backupNotTaken(side, database, file, error.what()));
        }
        taken.push_back({side, file});
    }
    return taken;
}

// Returns an empty code when the folder will do. The probe goes under a name that did not exist,
// so the removal never hits a file that was there before.
std::error_code backupFolderRefusal(const std::filesystem::path& folder) {
    for (int attempt = 1; attempt < 100; ++attempt) {
        const std::filesystem::path probe =
            folder / ("Project1-prova-scrittura-" + std::to_string(attempt) + ".tmp");
        try {
            // Closed again at once: only its making is the test.
            if (!platform::NewFile::createIfAbsent(probe)) {
                continue;
            }
        } catch (const std::system_error& error) {
            return error.code();
        }
        // A probe that can be made but not removed also counts as a refusal, with the removal's
        // code.
        std::error_code removed;
        std::filesystem::remove(probe, removed);
        return removed;
    }
    return std::make_error_code(std::errc::file_exists);
}

// One note for each copy in the order taken, so none when no copy was made.
std::vector<ReportNote> backupNotes(const std::vector<TakenBackup>& taken) {
    std::vector<ReportNote> notes;
    notes.reserve(taken.size());
    for (const TakenBackup& backup : taken) {
        notes.push_back({texts::backupLabel(backup.side), backup.file});
    }
    return notes;
}

}  // namespace renumbering
