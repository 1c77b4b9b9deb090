/*
 * Creates, locks, writes, syncs and renames files through POSIX descriptors, and reports failures
 * as std::system_error. NewFile owns one descriptor from its creation until syncAndClose or its
 * destructor. PrivateFolder makes a folder closed to other users, hands out a locked NewFile
 * inside it and tries to remove both when it is destroyed. A durable result needs the order write,
 * syncAndClose, renameDurably, because the rename syncs the folder entry and not the file's
 * contents.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "database/platform_posix_descriptor.h"
#include "renumbering/platform_files.h"
#include "texts/operator_texts.h"

namespace renumbering::platform {

namespace {

using db::platform::posix::Descriptor;

// Takes the error as an argument rather than reading errno, so callers can save it before a
// cleanup call changes it.
[[noreturn]] void fail(int error) {
    throw std::system_error(error, std::generic_category());
}

[[noreturn]] void refuse(int error, const char* reason) {
    throw std::system_error(error, std::generic_category(), reason);
}

int fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// O_CREAT with O_EXCL makes creation and the existence test one atomic step; O_CLOEXEC keeps the
// descriptor out of programs started by exec.
constexpr int kNewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::intptr_t NewFile::open(const std::filesystem::path& file, bool& exists) {
    const int made = ::open(file.c_str(), kNewFileFlags, 0600);
    // EEXIST is the one failure handed back as a flag; the caller then gets -1 and must not wrap
    // it in a NewFile.
    exists = made < 0 && errno == EEXIST;
    if (made < 0 && !exists) {
        fail(errno);
    }
    return made;
}

NewFile NewFile::create(const std::filesystem::path& file) {
    bool exists = false;
    const std::intptr_t handle = open(file, exists);
    if (exists) {
        fail(EEXIST);
    }
    return NewFile(handle);
}

std::optional<NewFile> NewFile::createIfAbsent(const std::filesystem::path& file) {
    bool exists = false;
    const std::intptr_t handle = open(file, exists);
    if (exists) {
        return std::nullopt;
    }
    return NewFile(handle);
}

NewFile::~NewFile() {
    if (handle_ >= 0) {
        ::close(fd(handle_));
    }
}

NewFile::NewFile(NewFile&& other) noexcept : handle_(other.handle_) {
    // -1 marks the moved-from object as empty, so one destructor alone closes the descriptor.
    other.handle_ = -1;
}

void NewFile::write(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // A write may take only part of the bytes: of 10000, if 4096 are taken, the next turn
        // starts at offset 4096 with 5904 left.
        const ssize_t written = ::write(fd(handle_), bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        done += static_cast<std::size_t>(written);
    }
}

std::string NewFile::readAll() {
    // Reading starts at the beginning wherever the last write ended, and leaves the position at
    // the end, so a later write appends.
    if (::lseek(fd(handle_), 0, SEEK_SET) != 0) {
        fail(errno);
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd(handle_), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
}

void NewFile::holdExclusively() {
    // LOCK_NB makes a lock held elsewhere an immediate error instead of a wait; closing the file
    // releases the lock.
    if (::flock(fd(handle_), LOCK_EX | LOCK_NB) != 0) {
        fail(errno);
    }
}

void NewFile::syncAndClose() {
    const int descriptor = fd(handle_);
    // Cleared before anything can throw, so the destructor does not close the same number again.
    handle_ = -1;
    if (::fsync(descriptor) != 0) {
        const int error = errno;
        ::close(descriptor);
        fail(error);
    }
    if (::close(descriptor) != 0) {
        fail(errno);
    }
}

const char* PrivateFolder::namePattern() {
    return "Project1-XXXXXX";
}

PrivateFolder::PrivateFolder(const std::filesystem::path& parent) {
    // mkdtemp: mode 0700 and a name nobody else holds; then used through its
    // descriptor only.
    std::string pattern = (parent / namePattern()).string();
    // mkdtemp replaces the six X in place, hence the modifiable string.
    if (::mkdtemp(pattern.data()) == nullptr) {
        fail(errno);
    }
    path_ = pattern;
    const int folder = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // A throwing constructor gets no destructor call, so the folder is removed here, with
        // errno saved before rmdir can change it.
        const int error = errno;
        ::rmdir(path_.c_str());
        fail(error);
    }
    struct stat info {};
    if (::fstat(folder, &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Not the folder mkdtemp made: someone swapped it in the parent, so it is
        // left alone.
        ::close(folder);
        fail(EPERM);
    }
    handle_ = folder;
}

PrivateFolder::~PrivateFolder() {
    // The file goes first, because rmdir removes only an empty folder.
    if (!fileName_.empty()) {
        ::unlinkat(fd(handle_), fileName_.c_str(), 0);
    }
    ::close(fd(handle_));
    ::rmdir(path_.c_str());
}

NewFile PrivateFolder::createHeldFile(const std::string& name) {
    const int made = ::openat(fd(handle_), name.c_str(), kNewFileFlags, 0600);
    if (made < 0) {
        fail(errno);
    }
    // Remembered before locking, so the destructor also removes a file whose lock failed.
    fileName_ = name;
    NewFile file(made);
    file.holdExclusively();
    return file;
}

void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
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
    // A bare name such as "report.txt" has no parent path, so the current folder is synced.
    const std::filesystem::path parent = to.has_parent_path() ? to.parent_path() : ".";
    const Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // An error here comes after the rename: the file already stands under its new name.
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
        fail(errno);
    }
}

// Checks link, type, owner and then mode, and throws at the first mismatch. For example,
// "/data/run/" is opened as "/data/run", and mode 0750 is refused because its group bits are set.
void requirePrivateFolder(const std::filesystem::path& folder) {
    // "link/" would name what the link points to: the slash is dropped.
    const std::filesystem::path name =
        folder.has_filename() || !folder.has_parent_path() ? folder : folder.parent_path();
    // The name itself is opened (O_PATH: a link as the link) and judged by what was
    // opened, so that nothing can be swapped in between.
    const Descriptor opened(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (opened.get() < 0 || ::fstat(opened.get(), &info) != 0) {
        fail(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        refuse(ELOOP, texts::kFileIsLink);
    }
    if (!S_ISDIR(info.st_mode)) {
        refuse(ENOTDIR, texts::kNotAFolder);
    }
    if (info.st_uid != ::geteuid()) {
        refuse(EPERM, texts::kOtherUsersFile);
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        refuse(EACCES, texts::kOthersHaveAccess);
    }
}

std::int64_t processId() {
    return ::getpid();
}

std::tm localTime(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    return local;
}

}  // namespace renumbering::platform
