/*
 * Loads the window's credentials, or throws a message telling the user where to put the file.
 * loadWindowCredentials() gets one path from db::credentialsFile(); if that is surely absent,
 * setupText() words the error, otherwise the file goes to db::loadCredentials().
 */
#include "window/credentials_setup.h"

#include <system_error>

#include "database/credentials.h"
#include "database/database_error.h"
#include "platform/private_files.h"

namespace {

namespace fs = std::filesystem;

// A file that mayExist() does not rule out goes on to be loaded, instead of being reported as
// missing.
bool surelyAbsent(const fs::path& file) {
    return !platform::mayExist(file);
}

bool present(const fs::path& file) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present. The error
    // argument keeps a failed lookup from throwing in place of the setup message; an empty path
    // means no delivered setting.
    return !file.empty() && fs::exists(fs::symlink_status(file, error));
}

std::string setupText(const fs::path& userConfigFolder, const fs::path& executableFolder,
                      const fs::path& deliveredSetting) {
    const std::string name = db::kCredentialsFileName;
    // With no user folder there is no destination to name, so the text stops before the
    // instructions and the delivered copy.
    if (userConfigFolder.empty()) {
        return "Il file delle credenziali " + name + " non c'è in " + executableFolder.string() +
               " e non si conosce la cartella di configurazione dell'utente (HOME)";
    }
    std::string text = "Il file delle credenziali " + name + " non c'è né in " +
                       userConfigFolder.string() + " né in " + executableFolder.string() +
                       ". Va messo in " + userConfigFolder.string() +
                       ", con le righe user_name=... e password=..., leggibile e scrivibile "
                       "dal solo proprietario (" +
                       platform::ownerOnlyHint(userConfigFolder / name) + ")";
    if (present(deliveredSetting)) {
        text += "; quello fornito con il programma è " + deliveredSetting.string() +
                " (vedi man Project1)";
    }
    return text;
}

}  // namespace

std::vector<std::string> loadWindowCredentials(const fs::path& userConfigFolder,
                                               const fs::path& executableFolder,
                                               const fs::path& deliveredSetting) {
    const fs::path file = db::credentialsFile(userConfigFolder, executableFolder);
    // The user's own setting is chosen whenever anything stands there, so an absent
    // choice means that neither place holds one.
    if (surelyAbsent(file)) {
        throw db::DatabaseError::client(
            setupText(userConfigFolder, executableFolder, deliveredSetting));
    }
    return db::loadCredentials(file);
}
