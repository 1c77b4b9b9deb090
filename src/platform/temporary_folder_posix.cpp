#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/descriptor_posix.h"
#include "platform/temporary_folder.h"

namespace platform {

using posix::Descriptor;
using posix::fail;

TemporaryFolderSetting temporaryFolderSetting() {
    // The variables std::filesystem::temp_directory_path looks at, in its order.
    for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            return {name, value};
        }
    }
    return {};
}

TemporaryFolder::TemporaryFolder(const std::filesystem::path& parent) {
    // mkdtemp: mode 0700 and a name nobody else holds; then used through its
    // descriptor only.
    std::string pattern = (parent / namePattern()).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail(errno);
    }
    path_ = pattern;
    Descriptor folder(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        const int error = errno;
        ::rmdir(path_.c_str());
        fail(error);
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Not the folder mkdtemp made: someone swapped it in the parent, so it is
        // left alone.
        fail(EPERM);
    }
    handle_ = folder.release();
}

TemporaryFolder::~TemporaryFolder() {
    {
        const Descriptor folder(static_cast<int>(handle_));
        if (!fileName_.empty()) {
            ::unlinkat(folder.get(), fileName_.c_str(), 0);
        }
    }
    ::rmdir(path_.c_str());
}

NewFile TemporaryFolder::createHeldFile(const std::string& name) {
    Descriptor made(::openat(static_cast<int>(handle_), name.c_str(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid()) {
        fail(errno);
    }
    fileName_ = name;
    NewFile file(made.release());
    file.holdExclusively();
    return file;
}

}  // namespace platform
