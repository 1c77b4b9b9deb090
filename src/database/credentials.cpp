#include "database/credentials.h"

#include <sys/stat.h>

#include <fstream>

#include "database/database_error.h"

namespace db {

std::vector<std::string> loadCredentials(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                    " non esiste o non si può leggere");
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                    " è accessibile ad altri utenti: va reso leggibile e "
                                    "scrivibile dal solo proprietario (chmod 600)");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                    " non si può leggere");
    }
    std::vector<std::string> lines;
    bool hasUser = false;
    bool hasPassword = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::string name = line.substr(0, line.find('='));
        if (line.find('=') == std::string::npos || (name != "user_name" && name != "password")) {
            throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                        " contiene una riga non valida: sono ammesse solo "
                                        "user_name=... e password=...");
        }
        if (line.size() - name.size() - 1 > 255) {
            throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                        ": il valore di " + name + " supera i 255 byte ammessi");
        }
        (name == "user_name" ? hasUser : hasPassword) = true;
        lines.push_back(line);
    }
    if (!hasUser || !hasPassword) {
        throw DatabaseError::client("Il file delle credenziali " + file.string() +
                                    " deve contenere user_name=... e password=...");
    }
    return lines;
}

}  // namespace db
