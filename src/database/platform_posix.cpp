/*
 * Implements the platform seam with POSIX calls on the dynamic loader, descriptors, file status
 * and environment. The functions keep no state between calls and mostly report failure through an
 * empty path, a null pointer or an outcome with the system's reason. The user's base folders are
 * found in steps: the variable named by the caller, then the home folder from HOME, then the
 * password database. The owner-only read opens first and judges afterwards, with each refusal
 * coming before any content is read.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "database/platform.h"
#include "database/platform_posix_descriptor.h"

namespace db::platform {

namespace {

using posix::Descriptor;

OwnerOnlyFile outcome(OwnerOnlyFile::Outcome kind, std::string text = {}) {
    return {kind, std::move(text), {}};
}

// Open or read failures: the system's reason and its code.
OwnerOnlyFile failed(OwnerOnlyFile::Outcome kind, int error) {
    return {kind, std::strerror(error), std::error_code(error, std::generic_category())};
}

std::filesystem::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // A relative setting is to be ignored, as the base directory rules say.
    if (value != nullptr && std::filesystem::path(value).is_absolute()) {
        return value;
    }
    return {};
}

// An unset or empty HOME falls back to the password entry of the effective user. A relative HOME
// does not: it gives an empty path.
std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
        return {};
    }
    return home;
}

std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& inHome) {
    std::filesystem::path base = absoluteVariable(variable);
    if (!base.empty()) {
        return base;
    }
    const std::filesystem::path home = homeFolder();
    // An empty home must stay empty: joined with inHome it would become a relative ".config",
    // looked up in the current folder.
    return home.empty() ? home : home / inHome;
}

}  // namespace

void* openLibrary(const std::string& fileName) {
    // RTLD_NOW makes a library with unresolvable functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded afterwards.
    return ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The first dlerror call discards any older message, so that the text read after a failed lookup
// is about this one.
void* findSymbol(void* library, const char* name, std::string& reason) {
    ::dlerror();
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) {
        const char* why = ::dlerror();
        reason = why != nullptr ? why : name;
    }
    return symbol;
}

void closeLibrary(void* library) {
    ::dlclose(library);
}

std::vector<std::string> clientLibraryFileNames() {
    return {"libfbclient.so.2"};
}

OwnerOnlyFile readOwnerOnlyFile(const std::filesystem::path& file, std::size_t maxSize) {
    using Outcome = OwnerOnlyFile::Outcome;
    // What was opened is judged by its descriptor, so nothing can be swapped in between.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return outcome(Outcome::Missing);
        }
        // O_NOFOLLOW refuses a link only as the last part of the path; links among the folders
        // before it are followed.
        if (errno == ELOOP) {
            return outcome(Outcome::Link);
        }
        return failed(Outcome::OpenFailed, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failed(Outcome::ReadFailed, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return outcome(Outcome::NotRegular);
    }
    if (info.st_uid != ::geteuid()) {
        return outcome(Outcome::OtherOwner);
    }
    // Any permission bit of group or others refuses the file: 0600 and 0400 pass, 0640 does not.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return outcome(Outcome::OthersHaveAccess);
    }
    if (static_cast<std::size_t>(info.st_size) > maxSize) {
        return outcome(Outcome::TooLarge);
    }
    // At most one byte more than the cap, so that a file grown since fstat is caught;
    // the buffer grows with what is read, not to the cap at once.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t done = 0;
    // With a cap of 100 and a 40-byte file, the buffer has 41 bytes: one read brings 40, the next
    // returns 0 and ends the loop. If the file keeps growing, the buffer goes to 82, then 101, and
    // a filled 101st byte means TooLarge.
    while (done < maxSize + 1) {
        if (done == text.size()) {
            text.resize(std::min(maxSize + 1, text.size() * 2));
        }
        const ssize_t got = ::read(fd.get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(Outcome::ReadFailed, errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done > maxSize) {
        return outcome(Outcome::TooLarge);
    }
    text.resize(done);
    return outcome(Outcome::Read, std::move(text));
}

std::string localText(const std::filesystem::path& path) {
    return path.native();
}

std::string ownerOnlyHint(const std::filesystem::path& /*file*/) {
    return "chmod 600";
}

bool mayExist(const std::filesystem::path& path) {
    struct stat info {};
    // Only ENOENT and ENOTDIR prove absence; after another error, such as a folder that may not be
    // searched, the answer stays true.
    return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::filesystem::path userConfigBase() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path userDataBase() {
    return baseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::filesystem::path executableFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

bool restrictToOwner(const std::filesystem::path& path, std::string& reason) {
    struct stat info {};
    // A folder needs the execute bit to be entered, hence 0700 instead of 0600.
    if (::stat(path.c_str(), &info) != 0 ||
        ::chmod(path.c_str(), S_ISDIR(info.st_mode) ? 0700 : 0600) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace db::platform
