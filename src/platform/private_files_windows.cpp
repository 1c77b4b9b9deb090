#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>

#include "platform/file_reading.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "platform/security_windows.h"

namespace platform {

namespace {

using windows::fail;
using windows::Handle;
using Problem = PrivateFileError::Problem;

std::error_code systemCode(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

// ReadFile() of up to `most` bytes, a megabyte at the most (it takes a DWORD).
std::size_t readSomeOf(HANDLE file, char* into, std::size_t most, Problem problem) {
    DWORD got = 0;
    // Limited before the cast: 4294967296 would narrow to 0, and a read of 0 bytes would pass for
    // the end of the file.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(most, 1 << 20));
    if (ReadFile(file, into, wanted, &got, nullptr) == 0) {
        throw PrivateFileError(problem, systemCode(GetLastError()));
    }
    return got;
}

// Refuses a file or folder that is not the user's alone.
void refuseUnlessOwnerOnly(windows::Access access) {
    switch (access) {
        case windows::Access::OwnerOnly:
            return;
        case windows::Access::OtherOwner:
            throw PrivateFileError::refusal(Problem::OtherOwner);
        case windows::Access::OthersHaveAccess:
            break;
    }
    // Thrown after the switch, so that a value it does not list is refused as well.
    throw PrivateFileError::refusal(Problem::OthersHaveAccess);
}

}  // namespace

std::intptr_t NewFile::open(const std::filesystem::path& file, std::error_code& existing) {
    const HANDLE made = windows::createNew(file);
    // The last error means something only after a failure, so a success is given ERROR_SUCCESS and
    // cannot be mistaken for a taken name.
    const DWORD error = made == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (windows::standsThere(error)) {
        // Not thrown: the caller decides whether a taken name is an error. The handle returned is
        // then INVALID_HANDLE_VALUE, the same number as kNone.
        existing = systemCode(error);
    } else if (made == INVALID_HANDLE_VALUE) {
        fail(error);
    }
    return windows::valueOf(made);
}

std::intptr_t NewFile::openForAppending(const std::filesystem::path& file) {
    const HANDLE opened =
        CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        fail(GetLastError());
    }
    return windows::valueOf(opened);
}

NewFile::~NewFile() {
    const Handle owned(windows::handleOf(handle_));
}

void NewFile::rewind() {
    LARGE_INTEGER start{};
    if (SetFilePointerEx(windows::handleOf(handle_), start, nullptr, FILE_BEGIN) == 0) {
        fail(GetLastError());
    }
}

std::size_t NewFile::readSome(char* into, std::size_t most) {
    return readSomeOf(windows::handleOf(handle_), into, most, Problem::ReadFailed);
}

std::size_t NewFile::writeSome(const char* bytes, std::size_t count) {
    // Capped at a megabyte to fit a DWORD; NewFile::write comes back for the rest, so 3 MiB take
    // at least three calls.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
    DWORD written = 0;
    if (WriteFile(windows::handleOf(handle_), bytes, wanted, &written, nullptr) == 0) {
        fail(GetLastError());
    }
    return written;
}

void NewFile::holdExclusively() {
    // Opened shared with no one already; the lock also keeps out a handle
    // duplicated into another process.
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves of its
    // length stretch it past any real end of file. A lock held elsewhere fails at once.
    if (LockFileEx(windows::handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                   0, MAXDWORD, MAXDWORD, &whole) == 0) {
        fail(GetLastError());
    }
}

void NewFile::syncAndClose() {
    Handle file(windows::handleOf(handle_));
    // Given up before anything can throw: the local Handle owns the file from here, and the
    // destructor must not act on the same value again.
    handle_ = kNone;
    if (FlushFileBuffers(file.get()) == 0) {
        fail(GetLastError());
    }
    file.close();
}

namespace {

// The file opened for reading once it is judged private, and its size then, of at
// most maxBytes.
Handle openPrivateFile(const std::filesystem::path& file, std::size_t maxBytes, std::size_t& size) {
    // A link or junction is opened as itself, so that it is seen and refused.
    Handle opened(CreateFileW(file.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            throw PrivateFileError::refusal(Problem::Missing);
        }
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            throw PrivateFileError::refusal(Problem::NotRegular);
        }
        throw PrivateFileError(Problem::OpenFailed, systemCode(error));
    }
    // A device (NUL, CON, a pipe) first: it has no file information to ask for.
    if (GetFileType(opened.get()) != FILE_TYPE_DISK) {
        throw PrivateFileError::refusal(Problem::NotRegular);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(opened.get(), &info) == 0) {
        throw PrivateFileError(Problem::ReadFailed, systemCode(GetLastError()));
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw PrivateFileError::refusal(Problem::Link);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw PrivateFileError::refusal(Problem::NotRegular);
    }
    windows::Access access = windows::Access::OwnerOnly;
    try {
        access = windows::judgeAccess(opened.get());
    } catch (const std::system_error& error) {
        throw PrivateFileError(Problem::ReadFailed, error.code());
    }
    refuseUnlessOwnerOnly(access);
    const unsigned long long fileSize =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Checked before it is narrowed.
    if (fileSize > maxBytes) {
        throw PrivateFileError::refusal(Problem::TooLarge, maxBytes);
    }
    size = static_cast<std::size_t>(fileSize);
    return opened;
}

}  // namespace

std::string readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes) {
    std::size_t size = 0;
    const Handle opened = openPrivateFile(file, maxBytes, size);
    return readCapped(size, maxBytes, [&opened](char* into, std::size_t most) {
        return readSomeOf(opened.get(), into, most, Problem::ReadFailed);
    });
}

void readPrivateFileInPieces(const std::filesystem::path& file, std::size_t maxBytes,
                             const ReadPiece& piece) {
    std::size_t size = 0;
    const Handle opened = openPrivateFile(file, maxBytes, size);
    readCappedInPieces(
        size, maxBytes,
        [&opened](char* into, std::size_t most) {
            return readSomeOf(opened.get(), into, most, Problem::ReadFailed);
        },
        piece);
}

void requirePrivateFolder(const std::filesystem::path& folder) {
    // A link or junction is opened as itself, so that it is seen and refused; what
    // was opened is judged, so nothing can be swapped in between.
    const Handle opened(
        CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all, so a plain file
    // also gets this far and is refused below as NotFolder.
    if (!opened.valid()) {
        fail(GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(opened.get(), &info) == 0) {
        fail(GetLastError());
    }
    // Before the folder test, as a junction is a folder too and would pass it.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw PrivateFileError::refusal(Problem::Link);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw PrivateFileError::refusal(Problem::NotFolder);
    }
    // A failure to read the access list leaves as the plain system_error, unlike in
    // readPrivateFile.
    refuseUnlessOwnerOnly(windows::judgeAccess(opened.get()));
}

// Replaces the access list and leaves the owner as it is. PROTECTED_DACL_SECURITY_INFORMATION cuts
// off what the parent folder would pass down; without it, inherited entries could still let others
// in.
void restrictToOwner(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fail(GetLastError());
    }
    // A folder's entries are made inheritable, so that what is created inside gets them too.
    windows::OwnerOnlySecurity security((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    // A copy, because the call wants a name it could write to.
    std::wstring name = path.native();
    const DWORD status =
        SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, security.acl(), nullptr);
    // This call returns its error; GetLastError would not have it.
    if (status != ERROR_SUCCESS) {
        fail(status);
    }
}

std::string ownerOnlyHint(const std::filesystem::path& file) {
    // /inheritance:r removes the inherited entries, and /grant:r replaces the user's earlier
    // grants instead of adding to them.
    return "icacls \"" + localText(file) + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
}

std::string ownerOnlyFolderHint(const std::filesystem::path& folder) {
    // (OI)(CI): the files and folders inside it inherit the user's access alone.
    return "icacls \"" + localText(folder) + "\" /inheritance:r /grant:r \"%USERNAME%\":(OI)(CI)F";
}

bool mayExist(const std::filesystem::path& path) {
    // Does not follow a link: a dangling one stands there.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    // Any other error, such as a denied access, leaves the question open and counts as existing.
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace platform
