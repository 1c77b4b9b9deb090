#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/descriptor_posix.h"
#include "platform/durable_rename.h"

namespace platform {

void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    using posix::fail;
    // Never over a file that stands there; a file system that cannot say so gets a
    // plain rename, whose names are unique anyway.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            fail(errno);
        }
        if (::rename(from.c_str(), to.c_str()) != 0) {
            fail(errno);
        }
    }
    const std::filesystem::path parent = to.has_parent_path() ? to.parent_path() : ".";
    const posix::Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0) {
        fail(errno);
    }
}

}  // namespace platform
