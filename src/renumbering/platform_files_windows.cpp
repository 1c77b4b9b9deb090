/*
 * Does the file work on Win32 handles: new files and folders get owner-only security, and failures
 * become std::system_error. NewFile owns one handle, with INVALID_HANDLE_VALUE meaning none, until
 * syncAndClose or its destructor closes it. PrivateFolder keeps its folder open while it lives,
 * makes a locked NewFile inside it and tries to remove both at the end. That NewFile must be
 * closed before the folder object goes, because a file opened without sharing cannot be deleted.
 * renameDurably comes after syncAndClose for the same reason.
 */
#include <windows.h>

#include <random>
#include <system_error>

#include "database/platform_windows_security.h"
#include "renumbering/platform_files.h"
#include "texts/operator_texts.h"

namespace renumbering::platform {

namespace {

namespace windows = db::platform::windows;
using windows::OwnerOnlySecurity;

// The system category gives Win32 codes their own message texts; refuse uses portable std::errc
// codes instead, since its reasons come from checks made here and not from a failed call.
[[noreturn]] void fail(DWORD error) {
    throw std::system_error(static_cast<int>(error), std::system_category());
}

[[noreturn]] void refuse(std::errc code, const char* reason) {
    throw std::system_error(std::make_error_code(code), reason);
}

// The header keeps the handle as an integer, so that it needs no system header.
HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

std::intptr_t valueOf(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// CreateFileW with CREATE_NEW reports the first code for a taken name, CreateDirectoryW the
// second; both callers share this test.
bool standsThere(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// Made new (CREATE_NEW, so never through a link: a link standing there makes it
// fail), shared with no one, owner-only.
HANDLE createNew(const std::filesystem::path& file) {
    // The flag is false for a file here and true for the folder made in PrivateFolder's
    // constructor.
    OwnerOnlySecurity security(false);
    return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, security.attributes(),
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::string randomName() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    // The array holds 62 characters and the closing NUL, so sizeof is 63 and the inclusive upper
    // bound is 61, the index of '9'. A bound of 62 could put a NUL into the name.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = "Project1-";
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(source)];
    }
    return name;
}

}  // namespace

std::intptr_t NewFile::open(const std::filesystem::path& file, bool& exists) {
    const HANDLE made = createNew(file);
    // The last error means something only after a failure, so success is given ERROR_SUCCESS,
    // which standsThere answers with false.
    const DWORD error = made == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    exists = standsThere(error);
    if (made == INVALID_HANDLE_VALUE && !exists) {
        fail(error);
    }
    // When exists is set this is INVALID_HANDLE_VALUE; the callers test the flag before they build
    // a NewFile.
    return valueOf(made);
}

NewFile NewFile::create(const std::filesystem::path& file) {
    bool exists = false;
    const std::intptr_t handle = open(file, exists);
    if (exists) {
        fail(ERROR_FILE_EXISTS);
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
    if (handleOf(handle_) != INVALID_HANDLE_VALUE) {
        CloseHandle(handleOf(handle_));
    }
}

NewFile::NewFile(NewFile&& other) noexcept : handle_(other.handle_) {
    // The emptied object's destructor then closes nothing, and the handle keeps a single owner.
    other.handle_ = valueOf(INVALID_HANDLE_VALUE);
}

void NewFile::write(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // WriteFile counts in 32 bits, so a long text goes out in pieces of at most 1 MiB: 2500000
        // bytes take two pieces of 1048576 and one of 402848, if each is written whole.
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (WriteFile(handleOf(handle_), bytes.data() + done, wanted, &written, nullptr) == 0) {
            fail(GetLastError());
        }
        done += written;
    }
}

std::string NewFile::readAll() {
    LARGE_INTEGER start{};
    // Rewinds first, since the position stands wherever the last read or write left it.
    if (SetFilePointerEx(handleOf(handle_), start, nullptr, FILE_BEGIN) == 0) {
        fail(GetLastError());
    }
    std::string text;
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (ReadFile(handleOf(handle_), chunk, sizeof chunk, &got, nullptr) == 0) {
            fail(GetLastError());
        }
        // A successful read of zero bytes is the end of the file.
        if (got == 0) {
            return text;
        }
        text.append(chunk, got);
    }
}

void NewFile::holdExclusively() {
    // Opened shared with no one already; the lock also keeps out a handle
    // duplicated into another process.
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves stretch it
    // over any possible length, so bytes written later are covered too. A lock held elsewhere
    // fails at once instead of waiting.
    if (LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole) == 0) {
        fail(GetLastError());
    }
}

void NewFile::syncAndClose() {
    const HANDLE file = handleOf(handle_);
    // Given up before the flush, so that an exception leaves nothing for the destructor to close
    // twice.
    handle_ = valueOf(INVALID_HANDLE_VALUE);
    if (FlushFileBuffers(file) == 0) {
        // Saved first, because CloseHandle may change the last error.
        const DWORD error = GetLastError();
        CloseHandle(file);
        fail(error);
    }
    if (CloseHandle(file) == 0) {
        fail(GetLastError());
    }
}

// The same shape as randomName's results: the prefix and six characters in place of the X.
const char* PrivateFolder::namePattern() {
    return "Project1-XXXXXX";
}

PrivateFolder::PrivateFolder(const std::filesystem::path& parent) {
    OwnerOnlySecurity security(true);
    // Starts as a name clash so that the loop is entered. Only a clash draws another name; success
    // or any other error ends the loop, and after 100 clashes the clash itself is thrown.
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && standsThere(error); ++attempt) {
        path_ = parent / randomName();
        error = CreateDirectoryW(path_.c_str(), security.attributes()) != 0 ? ERROR_SUCCESS
                                                                            : GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        fail(error);
    }
    // Held open without sharing deletion, so that it cannot be renamed or swapped
    // while its file is made and used.
    const HANDLE folder = CreateFileW(
        path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder == INVALID_HANDLE_VALUE || GetFileInformationByHandle(folder, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A folder that opened but failed the checks is reported as access denied. The last error
        // is read before the cleanup calls below, which are needed here because no destructor runs
        // after a throwing constructor.
        error = folder == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_ACCESS_DENIED;
        if (folder != INVALID_HANDLE_VALUE) {
            CloseHandle(folder);
        }
        RemoveDirectoryW(path_.c_str());
        fail(error);
    }
    handle_ = valueOf(folder);
}

PrivateFolder::~PrivateFolder() {
    if (!fileName_.empty()) {
        DeleteFileW((path_ / fileName_).c_str());
    }
    // The handle does not share deletion, so it must be closed before RemoveDirectoryW can
    // succeed; the file was deleted earlier because only an empty folder can be removed.
    CloseHandle(handleOf(handle_));
    RemoveDirectoryW(path_.c_str());
}

NewFile PrivateFolder::createHeldFile(const std::string& name) {
    const HANDLE made = createNew(path_ / name);
    if (made == INVALID_HANDLE_VALUE) {
        fail(GetLastError());
    }
    // Set before the lock is tried, so that the destructor deletes the file even when locking
    // throws.
    fileName_ = name;
    NewFile file(valueOf(made));
    file.holdExclusively();
    return file;
}

// MOVEFILE_WRITE_THROUGH makes the call return only once the move is on the disk, so no separate
// sync of the folder follows.
void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING: never over a file that stands there.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
        fail(GetLastError());
    }
}

void requirePrivateFolder(const std::filesystem::path& folder) {
    // A link or junction is opened as itself, so that it is seen and refused; what
    // was opened is judged, so nothing can be swapped in between.
    const windows::Handle opened(
        CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!opened.valid()) {
        fail(GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(opened.get(), &info) == 0) {
        fail(GetLastError());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        refuse(std::errc::too_many_symbolic_link_levels, texts::kFileIsLink);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        refuse(std::errc::not_a_directory, texts::kNotAFolder);
    }
    // Only OwnerOnly returns. refuse never returns, so OtherOwner cannot run into the next case,
    // and a value outside the three ends in the refusal below.
    switch (windows::judgeAccess(opened.get())) {
        case windows::Access::OwnerOnly:
            return;
        case windows::Access::OtherOwner:
            refuse(std::errc::operation_not_permitted, texts::kOtherUsersFile);
        case windows::Access::OthersHaveAccess:
            break;
    }
    refuse(std::errc::permission_denied, texts::kOthersHaveAccess);
}

std::int64_t processId() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

std::tm localTime(std::time_t moment) {
    std::tm local{};
    // The Windows function takes the result first and the time second, the reverse of localtime_r.
    localtime_s(&local, &moment);
    return local;
}

}  // namespace renumbering::platform
