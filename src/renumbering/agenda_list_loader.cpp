#include "renumbering/agenda_list_loader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "database/data_set.h"
#include "renumbering/ini_reader.h"

namespace renumbering {

namespace {

std::runtime_error creationError(const std::filesystem::path& file) {
    return std::runtime_error("Cannot create file \"" + file.string() + "\". " +
                              std::strerror(errno));
}

// The temporary file, created or emptied and held for exclusive access while it is
// written, so that a second copy of the program writing at the same moment fails.
class ExclusiveFile {
public:
    explicit ExclusiveFile(const std::filesystem::path& file) : path_(file) {
        fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw creationError(file);
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
            throw creationError(file);
        }
    }
    ~ExclusiveFile() { ::close(fd_); }
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    void write(const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw std::system_error(errno, std::generic_category(),
                                        "Cannot write file \"" + path_.string() + "\"");
            }
            done += static_cast<size_t>(written);
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

}  // namespace

void loadAgendaTables(db::DataSet& settings, const std::filesystem::path& folder,
                      AgendaTables& tables) {
    tables.clear();
    const std::filesystem::path file = folder / kTemporaryIniFileName;
    settings.fieldIndex(kSettingsField);
    {
        ExclusiveFile out(file);
        out.write(settings.blobField(kSettingsField));
    }
    std::vector<std::string>& names = tables.names();
    names = IniReader(file).sectionValues(kAgendaSection);
    for (std::string& item : names) {
        const auto equals = item.find('=');
        if (equals != std::string::npos) {
            item.erase(0, equals + 1);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    tables.markLoadedFrom(settings.connection());
}

}  // namespace renumbering
