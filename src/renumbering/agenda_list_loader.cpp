/*
 * Reads the agenda list out of a settings text by writing that text to a temporary file, reading
 * it back and parsing one section of it. The file lives in a folder made for this one loading, and
 * both are removed when the loading ends, by return or by exception. Failures surface as
 * exceptions, and the list is marked as loaded only after every step has worked.
 */
#include "renumbering/agenda_list_loader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "database/data_set.h"
#include "renumbering/ini_reader.h"

namespace renumbering {

namespace {

constexpr const char* kFolderPattern = "Project1-XXXXXX";

// Takes the error number as an argument because cleanup calls made before the throw may overwrite
// errno.
std::runtime_error creationError(const std::filesystem::path& file, int error) {
    return std::runtime_error("Cannot create file \"" + file.string() + "\". " +
                              std::strerror(error));
}

// Sole owner of a descriptor: copying is barred because two owners would close the same number
// twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A folder of our own for one loading: made by mkdtemp (mode 0700, a name nobody
// else holds), then used through its descriptor only, so that nothing planted in
// the parent is ever followed. It goes, with the list file, when the loading ends.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::filesystem::path& parent) {
        std::string pattern = (parent / kFolderPattern).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw creationError(parent / kFolderPattern / kTemporaryIniFileName, errno);
        }
        path_ = pattern;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // No destructor runs for an object whose constructor throws, so the failure paths from
        // here on release what they hold themselves.
        if (fd_ < 0) {
            const int saved = errno;
            ::rmdir(path_.c_str());
            throw creationError(file(), saved);
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || info.st_uid != ::geteuid() ||
            (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            // Not the folder mkdtemp made: someone swapped it in the parent, so
            // it is left alone.
            ::close(fd_);
            throw creationError(file(), EPERM);
        }
    }
    // The order matters: the file is unlinked through the folder's descriptor while that is still
    // open, and the folder can be removed only once it is empty.
    ~PrivateFolder() {
        if (fileMade_) {
            ::unlinkat(fd_, kTemporaryIniFileName, 0);
        }
        ::close(fd_);
        ::rmdir(path_.c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    std::filesystem::path file() const { return path_ / kTemporaryIniFileName; }

    // The list file, new, for reading and writing, held for exclusive access.
    int createFile() {
        const int fd = ::openat(fd_, kTemporaryIniFileName,
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            throw creationError(file(), errno);
        }
        // Set before locking, so that the destructor also removes a file whose lock was refused.
        fileMade_ = true;
        // Does not wait: a lock held elsewhere is an error at once.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int saved = errno;
            ::close(fd);
            throw creationError(file(), saved);
        }
        // The caller owns the descriptor and must close it; this class only removes the name.
        return fd;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool fileMade_ = false;
};

void writeAll(int fd, const std::string& bytes, const std::filesystem::path& file) {
    // A write may take only part of the bytes. If 4 of 10 are taken, the next call offers the
    // remaining 6 from offset 4. Empty text writes nothing and leaves an empty file.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot write file \"" + file.string() + "\"");
        }
        done += static_cast<size_t>(written);
    }
}

// The whole file from its start, read through the descriptor it was written by.
std::string readAll(int fd, const std::filesystem::path& file) {
    // Reads errno when called, so it must be called right after the failing call.
    const auto failed = [&file] {
        return std::system_error(errno, std::generic_category(),
                                 "Cannot read file \"" + file.string() + "\"");
    };
    // Writing left the offset at the end of the file, where a read would find nothing.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        throw failed();
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw failed();
        }
        // Zero bytes is the end of the file; a short read is not, so the loop goes on until it
        // sees zero.
        if (got == 0) {
            return text;
        }
        text.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace

void loadAgendaTables(db::DataSet& settings, const std::filesystem::path& parent,
                      AgendaTables& tables) {
    tables.clear();
    settings.fieldIndex(kSettingsField);
    // Declared outside the block below, so the file is closed before the folder and the file's
    // name are removed.
    PrivateFolder folder(parent);
    std::string text;
    {
        const Descriptor file(folder.createFile());
        writeAll(file.get(), settings.blobField(kSettingsField), folder.file());
        text = readAll(file.get(), folder.file());
    }
    // A reference into the caller's list, so the assignment and the trimming below change it in
    // place.
    std::vector<std::string>& names = tables.names();
    names = IniReader::fromText(std::move(text)).sectionValues(kAgendaSection);
    for (std::string& item : names) {
        // Keeps what follows the first equals sign: "1=ROOM" becomes "ROOM" and "1=A=B" becomes
        // "A=B". An entry without one stays whole.
        const auto equals = item.find('=');
        if (equals != std::string::npos) {
            item.erase(0, equals + 1);
        }
    }
    tables.markLoadedFrom(settings.connection());
}

}  // namespace renumbering
