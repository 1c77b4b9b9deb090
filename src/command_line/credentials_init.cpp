#include "command_line/credentials_init.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>

#include "command_line/command_line.h"
#include "database/credentials.h"
#include "platform/private_files.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "texts/operator_texts.h"

namespace command_line {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

int initCredentials(const std::string& programName) {
    const fs::path folder = db::userConfigFolder();
    if (folder.empty()) {
        std::cerr << programName << ": " << texts::kCredentialsNoHome << "\n";
        return kFailure;
    }
    const fs::path file = folder / db::kCredentialsFileName;
    // A stop signal ends the prompts at once: the reading returns, the echo is put
    // back, and nothing is written.
    const platform::StopSignals signals;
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
        fs::create_directories(folder);
        platform::restrictToOwner(folder);
        platform::NewFile setting = platform::NewFile::create(file);
        setting.write("user_name=" + *user + "\npassword=" + *password + "\n");
        setting.syncAndClose();
        // Read back as every start reads it, so that what was written is known to work.
        db::loadCredentials(file);
    } catch (const std::exception& error) {
        std::cerr << programName << ": "
                  << texts::credentialsNotWritten(file.string(), errorText(error.what())) << "\n";
        return kFailure;
    }
    std::cout << texts::credentialsWritten(file.string()) << "\n";
    return kSuccess;
}

}  // namespace command_line
