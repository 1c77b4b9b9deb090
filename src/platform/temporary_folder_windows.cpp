/*
 * Makes a folder of its own under a parent, keeps it open while one file in it is used, and
 * removes both when the object goes. The constructor creates the folder under a random name, then
 * opens and checks it before keeping the handle. Creating the file records its name, which the
 * destructor needs because a folder must be empty to be removed.
 */
#include <windows.h>

#include <random>

#include "platform/security_windows.h"
#include "platform/temporary_folder.h"

namespace platform {

namespace {

using windows::fail;
using windows::Handle;

std::string randomName() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    // Both bounds are inclusive: the array holds 62 characters and a terminator, so the top index
    // is 63 - 2 = 61, the '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string name = "Project1-";
    for (int i = 0; i < 6; ++i) {
        name += letters[pick(source)];
    }
    return name;
}

}  // namespace

TemporaryFolderSetting temporaryFolderSetting() {
    // The variables GetTempPath looks at, in its order.
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        char value[MAX_PATH + 1];
        const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        // Zero means unset or empty; a value too long for the buffer returns the size it needs,
        // which is not below 261. Either way the next variable is tried.
        if (length > 0 && length < sizeof value) {
            return {name, std::string(value, length)};
        }
    }
    return {};
}

TemporaryFolder::TemporaryFolder(const std::filesystem::path& parent) {
    windows::OwnerOnlySecurity security(true);
    // Starts as a name collision so that the loop is entered. Any other failure ends the loop at
    // once, and after 100 collisions the last error is thrown.
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < 100 && windows::standsThere(error); ++attempt) {
        path_ = parent / randomName();
        error = CreateDirectoryW(path_.c_str(), security.attributes()) != 0 ? ERROR_SUCCESS
                                                                            : GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        fail(error);
    }
    {
        // Held open without sharing deletion, so that it cannot be renamed or swapped
        // while its file is made and used.
        Handle folder(CreateFileW(
            path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        // The open does not follow a link, so these attributes are those of whatever stands at the
        // path itself.
        BY_HANDLE_FILE_INFORMATION info{};
        if (!folder.valid()) {
            error = GetLastError();
        } else if (GetFileInformationByHandle(folder.get(), &info) == 0 ||
                   (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = ERROR_ACCESS_DENIED;
        } else {
            handle_ = windows::valueOf(folder.release());
        }
    }
    // Closed first: an open folder cannot be removed.
    if (error != ERROR_SUCCESS) {
        RemoveDirectoryW(path_.c_str());
        fail(error);
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (!fileName_.empty()) {
        DeleteFileW((path_ / fileName_).c_str());
    }
    {
        // Closed first: an open folder cannot be removed.
        const Handle folder(windows::handleOf(handle_));
    }
    RemoveDirectoryW(path_.c_str());
}

NewFile TemporaryFolder::createHeldFile(const std::string& name) {
    Handle made(windows::createNew(path_ / name));
    if (!made.valid()) {
        fail(GetLastError());
    }
    // Noted before the hold is taken, so that the destructor deletes the file even if holding it
    // fails.
    fileName_ = name;
    NewFile file(windows::valueOf(made.release()));
    file.holdExclusively();
    return file;
}

}  // namespace platform
