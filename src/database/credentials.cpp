#include "database/credentials.h"

#include <string_view>
#include <utility>

#include "database/database_error.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/user_folders.h"

namespace db {

namespace {

constexpr std::size_t kMaxValueSize = 255;

DatabaseError refused(const std::filesystem::path& file, const std::string& reason) {
    return DatabaseError::client("Il file delle credenziali " + platform::localText(file) + " " +
                                 reason);
}

std::string readChecked(const std::filesystem::path& file) {
    using Problem = platform::PrivateFileError::Problem;
    Problem problem = Problem::ReadFailed;
    std::string reason;
    try {
        return platform::readPrivateFile(file, kMaxCredentialsFileSize);
    } catch (const platform::PrivateFileError& error) {
        problem = error.problem();
        reason = error.code().message();
    }
    switch (problem) {
        case Problem::Missing:
            throw refused(file, "non esiste");
        case Problem::Link:
            throw refused(file, "è un collegamento simbolico: serve un file normale");
        case Problem::NotRegular:
        case Problem::NotFolder:
            throw refused(file, "non è un file normale");
        case Problem::OtherOwner:
            throw refused(file,
                          "appartiene a un altro utente: deve appartenere all'utente che "
                          "avvia il programma");
        case Problem::OthersHaveAccess:
            throw refused(file,
                          "è accessibile ad altri utenti: va reso leggibile e scrivibile dal "
                          "solo proprietario (" +
                              platform::ownerOnlyHint(file) + ")");
        case Problem::TooLarge:
            throw refused(file,
                          "supera i " + std::to_string(kMaxCredentialsFileSize) + " byte ammessi");
        case Problem::OpenFailed:
            throw refused(file, "non si può aprire: " + reason);
        case Problem::ReadFailed:
            break;
    }
    throw refused(file, "non si può leggere: " + reason);
}

bool passedOver(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::vector<std::string> loadCredentials(const std::filesystem::path& file) {
    const std::string text = readChecked(file);
    std::vector<std::string> lines;
    bool hasUser = false;
    bool hasPassword = false;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (passedOver(line)) {
            continue;
        }
        // Only the line's number: a mistyped line may hold the password.
        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        if (equals == std::string_view::npos || (name != "user_name" && name != "password")) {
            throw refused(file, "contiene una riga non valida (riga " + std::to_string(number) +
                                    "): sono ammesse solo user_name=... e password=...");
        }
        bool& seen = name == "user_name" ? hasUser : hasPassword;
        if (seen) {
            throw refused(file, "contiene più di una riga " + std::string(name) + "= (riga " +
                                    std::to_string(number) + ")");
        }
        seen = true;
        if (line.size() - equals - 1 > kMaxValueSize) {
            throw refused(file, "contiene un valore di " + std::string(name) + " che supera i " +
                                    std::to_string(kMaxValueSize) + " byte ammessi");
        }
        lines.emplace_back(line);
    }
    if (!hasUser || !hasPassword) {
        throw refused(file, "deve contenere user_name=... e password=...");
    }
    return lines;
}

namespace {

// The platform's base folder/Project1; empty when no base is known.
std::filesystem::path programFolder(const std::filesystem::path& base) {
    return base.empty() ? base : base / "Project1";
}

}  // namespace

std::filesystem::path userConfigFolder() {
    return programFolder(platform::userConfigBase());
}

std::filesystem::path userDataFolder() {
    return programFolder(platform::userDataBase());
}

std::filesystem::path credentialsFile(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder) {
    if (!userConfigFolder.empty()) {
        std::filesystem::path candidate = userConfigFolder / kCredentialsFileName;
        // Only a file that is surely not there lets the lookup go on; one that cannot
        // be looked at is chosen, so that loading it tells why.
        if (platform::mayExist(candidate)) {
            return candidate;
        }
    }
    return executableFolder / kCredentialsFileName;
}

}  // namespace db
