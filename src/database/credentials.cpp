#include "database/credentials.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "database/database_error.h"

namespace db {

namespace {

constexpr std::size_t kMaxValueSize = 255;

DatabaseError refused(const std::filesystem::path& file, const std::string& reason) {
    return DatabaseError::client("Il file delle credenziali " + file.string() + " " + reason);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens without following a link and without waiting for a FIFO's writer; what was
// opened is then judged by its descriptor, so nothing can be swapped in between.
Descriptor openChecked(const std::filesystem::path& file) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            throw refused(file, "non esiste");
        }
        if (errno == ELOOP) {
            throw refused(file, "è un collegamento simbolico: serve un file normale");
        }
        throw refused(file, std::string("non si può aprire: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw refused(file, std::string("non si può leggere: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw refused(file, "non è un file normale");
    }
    if (info.st_uid != ::geteuid()) {
        throw refused(file,
                      "appartiene a un altro utente: deve appartenere all'utente che "
                      "avvia il programma");
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw refused(file,
                      "è accessibile ad altri utenti: va reso leggibile e scrivibile dal "
                      "solo proprietario (chmod 600)");
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxCredentialsFileSize) {
        throw refused(file,
                      "supera i " + std::to_string(kMaxCredentialsFileSize) + " byte ammessi");
    }
    return fd;
}

// At most one byte more than the cap, so that a file grown since fstat is caught.
std::string readCapped(const Descriptor& fd, const std::filesystem::path& file) {
    std::string text(kMaxCredentialsFileSize + 1, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw refused(file, std::string("non si può leggere: ") + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done > kMaxCredentialsFileSize) {
        throw refused(file,
                      "supera i " + std::to_string(kMaxCredentialsFileSize) + " byte ammessi");
    }
    text.resize(done);
    return text;
}

bool passedOver(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

std::vector<std::string> loadCredentials(const std::filesystem::path& file) {
    const std::string text = readCapped(openChecked(file), file);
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

// $variable/Project1, or ~/homeRelative/Project1 when the variable is not set or
// relative (the base directory rules say to ignore a relative setting).
std::filesystem::path userFolder(const char* variable, const char* homeRelative) {
    const char* setting = std::getenv(variable);
    if (setting != nullptr && std::filesystem::path(setting).is_absolute()) {
        return std::filesystem::path(setting) / "Project1";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
        return {};
    }
    return std::filesystem::path(home) / homeRelative / "Project1";
}

}  // namespace

std::filesystem::path userConfigFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path userDataFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path credentialsFile(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder) {
    if (!userConfigFolder.empty()) {
        std::filesystem::path candidate = userConfigFolder / kCredentialsFileName;
        struct stat info {};
        // Only a file that is surely not there lets the lookup go on; one that cannot
        // be looked at is chosen, so that loading it tells why.
        if (::lstat(candidate.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
            return candidate;
        }
    }
    return executableFolder / kCredentialsFileName;
}

}  // namespace db
