/*
 * Creates, appends to and reads files on POSIX, refusing to read one that another user owns or
 * whose mode gives group or others any permission. A NewFile keeps its descriptor as a number in
 * handle_ until syncAndClose() or the destructor gives it up. Both private readers go through
 * openPrivateFile(), which opens first and judges the open descriptor, then pass the size and a
 * read callback to the capped readers. Refusals are thrown as PrivateFileError, while NewFile's
 * failed writes and syncs go through fail() with errno.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_posix.h"
#include "platform/file_reading.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"

namespace platform {

namespace {

using posix::Descriptor;
using posix::fail;
using Problem = PrivateFileError::Problem;

int fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// read() of up to `most` bytes, again when a signal interrupts it.
std::size_t readSomeOf(int descriptor, char* into, std::size_t most, Problem problem) {
    for (;;) {
        const ssize_t got = ::read(descriptor, into, most);
        if (got >= 0) {
            // May be fewer bytes than asked for; 0 means the end of the file when most is not 0.
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw PrivateFileError(problem, {errno, std::generic_category()});
        }
    }
}

bool othersHaveAccess(const struct stat& info) {
    // Any single bit is enough: 0640 leaves 040 and counts as access, 0600 leaves 0.
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

}  // namespace

std::intptr_t NewFile::open(const std::filesystem::path& file, std::error_code& existing) {
    const int made = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A taken name, even by a dangling link, is reported through existing and returns -1; other
    // failures throw.
    if (made < 0 && errno == EEXIST) {
        existing = {EEXIST, std::generic_category()};
    } else if (made < 0) {
        fail(errno);
    }
    return made;
}

std::intptr_t NewFile::openForAppending(const std::filesystem::path& file) {
    // Without O_CREAT a missing file is an error, and O_APPEND puts each write at the current end.
    const int opened = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) {
        fail(errno);
    }
    return opened;
}

NewFile::~NewFile() {
    const Descriptor owned(fd(handle_));
}

void NewFile::rewind() {
    if (::lseek(fd(handle_), 0, SEEK_SET) != 0) {
        fail(errno);
    }
}

std::size_t NewFile::readSome(char* into, std::size_t most) {
    return readSomeOf(fd(handle_), into, most, Problem::ReadFailed);
}

std::size_t NewFile::writeSome(const char* bytes, std::size_t count) {
    for (;;) {
        const ssize_t written = ::write(fd(handle_), bytes, count);
        if (written >= 0) {
            // A short count is possible, so the caller has to go on from the first unwritten byte.
            return static_cast<std::size_t>(written);
        }
        if (errno != EINTR) {
            fail(errno);
        }
    }
}

void NewFile::holdExclusively() {
    // LOCK_NB fails at once instead of waiting when another open of the file holds the lock.
    if (::flock(fd(handle_), LOCK_EX | LOCK_NB) != 0) {
        fail(errno);
    }
}

void NewFile::syncAndClose() {
    Descriptor file(fd(handle_));
    // Cleared before anything can throw, so that the destructor does not close the same number
    // again.
    handle_ = kNone;
    if (::fsync(file.get()) != 0) {
        fail(errno);
    }
    file.close();
}

namespace {

// The file opened for reading once it is judged private, and its size then.
Descriptor openPrivateFile(const std::filesystem::path& file, std::size_t& size) {
    // What was opened is judged by its descriptor, so nothing can be swapped in between.
    Descriptor opened(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!opened.valid()) {
        if (errno == ENOENT) {
            throw PrivateFileError::refusal(Problem::Missing);
        }
        // O_NOFOLLOW gives ELOOP for a link as the last part of the path; links among its parent
        // folders are still followed.
        if (errno == ELOOP) {
            throw PrivateFileError::refusal(Problem::Link);
        }
        throw PrivateFileError(Problem::OpenFailed, {errno, std::generic_category()});
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) {
        throw PrivateFileError(Problem::ReadFailed, {errno, std::generic_category()});
    }
    // O_NONBLOCK lets a FIFO without a writer get this far, to be refused here, where a plain open
    // would wait.
    if (!S_ISREG(info.st_mode)) {
        throw PrivateFileError::refusal(Problem::NotRegular);
    }
    if (info.st_uid != ::geteuid()) {
        throw PrivateFileError::refusal(Problem::OtherOwner);
    }
    if (othersHaveAccess(info)) {
        throw PrivateFileError::refusal(Problem::OthersHaveAccess);
    }
    size = static_cast<std::size_t>(info.st_size);
    return opened;
}

}  // namespace

std::string readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes) {
    std::size_t size = 0;
    const Descriptor opened = openPrivateFile(file, size);
    return readCapped(size, maxBytes, [&opened](char* into, std::size_t most) {
        return readSomeOf(opened.get(), into, most, Problem::ReadFailed);
    });
}

void readPrivateFileInPieces(const std::filesystem::path& file, std::size_t maxBytes,
                             const ReadPiece& piece) {
    std::size_t size = 0;
    const Descriptor opened = openPrivateFile(file, size);
    readCappedInPieces(
        size, maxBytes,
        [&opened](char* into, std::size_t most) {
            return readSomeOf(opened.get(), into, most, Problem::ReadFailed);
        },
        piece);
}

void requirePrivateFolder(const std::filesystem::path& folder) {
    // "link/" would name what the link points to: the slash is dropped.
    const std::filesystem::path name =
        folder.has_filename() || !folder.has_parent_path() ? folder : folder.parent_path();
    // The name itself is opened (O_PATH: a link as the link) and judged by what was
    // opened, so that nothing can be swapped in between.
    const Descriptor opened(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!opened.valid() || ::fstat(opened.get(), &info) != 0) {
        fail(errno);
    }
    // With O_PATH a link opens successfully, so it shows up here and not as ELOOP.
    if (S_ISLNK(info.st_mode)) {
        throw PrivateFileError::refusal(Problem::Link);
    }
    if (!S_ISDIR(info.st_mode)) {
        throw PrivateFileError::refusal(Problem::NotFolder);
    }
    if (info.st_uid != ::geteuid()) {
        throw PrivateFileError::refusal(Problem::OtherOwner);
    }
    if (othersHaveAccess(info)) {
        throw PrivateFileError::refusal(Problem::OthersHaveAccess);
    }
}

void restrictToOwner(const std::filesystem::path& path) {
    struct stat info {};
    // Both calls follow a link, so its target is changed; a folder also needs the execute bit to
    // be entered.
    if (::stat(path.c_str(), &info) != 0 ||
        ::chmod(path.c_str(), S_ISDIR(info.st_mode) ? 0700 : 0600) != 0) {
        fail(errno);
    }
}

std::string ownerOnlyHint(const std::filesystem::path& /*file*/) {
    return "chmod 600";
}

std::string ownerOnlyFolderHint(const std::filesystem::path& folder) {
    // Quoted for a shell, where nothing inside single quotes is special.
    std::string quoted = "'";
    for (const char c : localText(folder)) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return "chmod 700 " + quoted + "'";
}

bool mayExist(const std::filesystem::path& path) {
    struct stat info {};
    // An error such as EACCES leaves the question open and counts as true; a dangling link is
    // found by lstat() itself.
    return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace platform
