#include "command_line/credentials_init.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "command_line/command_line.h"
#include "database/credentials.h"
#include "platform/private_files.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "platform/user_folders.h"
#include "renumbering/form/database_backup.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

namespace fs = std::filesystem;

// An empty answer and one longer than db::kMaxCredentialsValueSize come back as nullopt, just like
// a missing line, so the caller has one case to test.
std::optional<std::string> ask(const char* prompt, bool secret) {
    std::optional<std::string> value;
    if (secret) {
        value = platform::readSecretLine(prompt);
    } else {
        // Lines piped in need no prompt.
        if (platform::standardInputIsTerminal()) {
            std::cerr << prompt << std::flush;
        }
        value = platform::readInputLine();
    }
    if (value && (value->empty() || value->size() > db::kMaxCredentialsValueSize)) {
        return std::nullopt;
    }
    return value;
}

// Why a run could not copy into the folder, or "" when it could.
std::string backupFolderProblem(const fs::path& folder) {
    const std::error_code refusal = renumbering::backupFolderRefusal(folder);
    if (!refusal) {
        return {};
    }
    if (refusal == std::errc::no_such_file_or_directory || refusal == std::errc::not_a_directory) {
        return texts::backupFolderMissingThere(folder.string());
    }
    if (refusal == std::errc::permission_denied || refusal == std::errc::read_only_file_system) {
        return texts::backupFolderNotWritableThere(folder.string());
    }
    return texts::backupFolderRefused(folder.string(), refusal.message());
}

// The backup folder, asked last: "" for none (Enter, or the input's end, as when the
// two credentials lines alone are piped in), nothing when a stop signal came or a
// folder was refused where nobody can answer again. Written as an absolute path,
// since a run from the window starts in another folder; checked as a run would use
// it, so that a mistyped folder is told now, not at the first conversion.
std::optional<std::string> askBackupFolder(const std::string& programName) {
    for (;;) {
        if (platform::standardInputIsTerminal()) {
            std::cerr << texts::kAskBackupFolder << std::flush;
        }
        const std::optional<std::string> answer = platform::readInputLine();
        if (!answer || answer->empty()) {
            return platform::StopSignals::requested() ? std::nullopt
                                                      : std::optional<std::string>("");
        }
        const fs::path folder = fs::absolute(fs::path(*answer));
        const std::string problem = backupFolderProblem(folder);
        if (problem.empty()) {
            return folder.string();
        }
        std::cerr << programName << ": " << problem << "\n";
        if (!platform::standardInputIsTerminal()) {
            return std::nullopt;
        }
        std::cerr << texts::kAskBackupFolderAgain << "\n";
    }
}

}  // namespace

int initCredentials(const std::string& programName) {
    const fs::path folder = platform::userConfigFolder();
    if (folder.empty()) {
        std::cerr << programName << ": " << texts::kCredentialsNoHome << "\n";
        return kFailure;
    }
    const fs::path file = folder / db::kCredentialsFileName;
    // A stop signal ends the prompts at once: the reading returns, the echo is put
    // back, and nothing is written.
    const platform::StopSignals signals;
    std::string backupFolder;
    try {
        if (platform::mayExist(file)) {
            std::cerr << programName << ": " << texts::credentialsAlreadyThere(file.string())
                      << "\n";
            return kFailure;
        }
        const std::optional<std::string> user = ask(texts::kAskUserName, false);
        const std::optional<std::string> password =
            user ? ask(texts::kAskPassword, true) : std::nullopt;
        if (platform::StopSignals::requested()) {
            std::cerr << programName << ": " << texts::kCredentialsInterrupted << "\n";
            return kFailure;
        }
        if (!user || !password) {
            std::cerr << programName << ": " << texts::kCredentialsAnswersMissing << "\n";
            return kFailure;
        }
        const std::optional<std::string> answer = askBackupFolder(programName);
        if (platform::StopSignals::requested()) {
            std::cerr << programName << ": " << texts::kCredentialsInterrupted << "\n";
            return kFailure;
        }
        if (!answer) {
            std::cerr << programName << ": " << texts::kCredentialsBackupFolderRefused << "\n";
            return kFailure;
        }
        backupFolder = *answer;
        std::string text = "user_name=" + *user + "\npassword=" + *password + "\n";
        if (!backupFolder.empty()) {
            text += "backup_folder=" + backupFolder + "\n";
        }
        fs::create_directories(folder);
        platform::restrictToOwner(folder);
        platform::NewFile setting = platform::NewFile::create(file);
        setting.write(text);
        setting.syncAndClose();
        // Read back as every start reads it, so that what was written is known to work.
        db::loadSetting(file);
    } catch (const std::exception& error) {
        std::cerr << programName << ": "
                  << texts::credentialsNotWritten(file.string(), errorText(error.what())) << "\n";
        return kFailure;
    }
    std::cout << texts::credentialsWritten(file.string()) << "\n";
    if (!backupFolder.empty()) {
        std::cout << texts::backupFolderSet(backupFolder) << "\n";
    }
    return kSuccess;
}

}  // namespace command_line
