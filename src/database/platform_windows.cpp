#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <mutex>

#include "database/platform.h"
#include "database/platform_windows_security.h"

namespace db::platform {

namespace {

using windows::Handle;
using windows::systemMessage;

OwnerOnlyFile outcome(OwnerOnlyFile::Outcome kind, std::string text = {}) {
    return {kind, std::move(text), {}};
}

// Open or read failures: the system's reason and its code.
OwnerOnlyFile failed(OwnerOnlyFile::Outcome kind, DWORD error) {
    return {kind, systemMessage(error),
            std::error_code(static_cast<int>(error), std::system_category())};
}

std::filesystem::path roamingAppData() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder) ==
        S_OK) {
        path = folder;
    }
    CoTaskMemFree(folder);
    return path.is_absolute() ? path : std::filesystem::path();
}

OwnerOnlyFile judgeAccess(HANDLE file) {
    using Outcome = OwnerOnlyFile::Outcome;
    try {
        switch (windows::judgeAccess(file)) {
            case windows::Access::OwnerOnly:
                return outcome(Outcome::Read);
            case windows::Access::OtherOwner:
                return outcome(Outcome::OtherOwner);
            case windows::Access::OthersHaveAccess:
                return outcome(Outcome::OthersHaveAccess);
        }
    } catch (const std::system_error& error) {
        return {Outcome::ReadFailed, error.code().message(), error.code()};
    }
    return outcome(Outcome::OthersHaveAccess);
}

}  // namespace

void* openLibrary(const std::string& fileName) {
    // The current folder is no place to load a client library from; the program's
    // folder, the system folders and the PATH still are.
    static std::once_flag dropCurrentFolder;
    std::call_once(dropCurrentFolder, [] { SetDllDirectoryW(L""); });
    // A missing dependency is reported to us, not in a box of the system's.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    // Names come in the ANSI code page, as Windows programs of the InterBase client pass them.
    HMODULE module = LoadLibraryA(fileName.c_str());
    SetThreadErrorMode(previous, nullptr);
    return reinterpret_cast<void*>(module);
}

void* findSymbol(void* library, const char* name, std::string& reason) {
    auto* module = static_cast<HMODULE>(library);
    FARPROC symbol = GetProcAddress(module, name);
    if (symbol == nullptr) {
        const DWORD error = GetLastError();
        char file[MAX_PATH] = "";
        GetModuleFileNameA(module, file, sizeof file);
        reason = std::string(file) + ": entry point " + name + " not found (" +
                 systemMessage(error) + ")";
        return nullptr;
    }
    return reinterpret_cast<void*>(symbol);
}

void closeLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

std::vector<std::string> clientLibraryFileNames() {
    // Firebird's client first, then the InterBase name that Firebird's kit can also
    // install; the message of a failed load names InterBase's gds32.dll.
    return {"fbclient.dll", "gds32.dll"};
}

OwnerOnlyFile readOwnerOnlyFile(const std::filesystem::path& file, std::size_t maxSize) {
    using Outcome = OwnerOnlyFile::Outcome;
    // A link or junction is opened as itself, so that it is seen and refused.
    const Handle handle(CreateFileW(file.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return outcome(Outcome::Missing);
        }
        // A folder cannot be opened as a file at all.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return outcome(Outcome::NotRegular);
        }
        return failed(Outcome::OpenFailed, error);
    }
    // A device (NUL, CON, a pipe) first: it has no file information to ask for.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
        return outcome(Outcome::NotRegular);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle.get(), &info) == 0) {
        return failed(Outcome::ReadFailed, GetLastError());
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return outcome(Outcome::Link);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return outcome(Outcome::NotRegular);
    }
    OwnerOnlyFile judged = judgeAccess(handle.get());
    if (judged.outcome != Outcome::Read) {
        return judged;
    }
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxSize) {
        return outcome(Outcome::TooLarge);
    }
    // At most one byte more than the cap, so that a file grown since is caught; the
    // buffer grows with what is read, not to the cap at once.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t done = 0;
    while (done < maxSize + 1) {
        if (done == text.size()) {
            text.resize(std::min<std::size_t>(maxSize + 1, text.size() * 2));
        }
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
        if (ReadFile(handle.get(), text.data() + done, wanted, &got, nullptr) == 0) {
            return failed(Outcome::ReadFailed, GetLastError());
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (done > maxSize) {
        return outcome(Outcome::TooLarge);
    }
    text.resize(done);
    return outcome(Outcome::Read, std::move(text));
}

std::string localText(const std::filesystem::path& path) {
    // Not path::string(), which gives UTF-8 with some runtimes.
    const std::wstring& wide = path.native();
    if (wide.empty()) {
        return {};
    }
    const int length = static_cast<int>(wide.size());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

std::string ownerOnlyHint(const std::filesystem::path& file) {
    return "icacls \"" + localText(file) + "\" /inheritance:r /grant:r \"%USERNAME%\":F";
}

bool mayExist(const std::filesystem::path& path) {
    // Does not follow a link: a dangling one stands there.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::filesystem::path userConfigBase() {
    return roamingAppData();
}

std::filesystem::path userDataBase() {
    return roamingAppData();
}

std::filesystem::path executableFolder() {
    std::vector<wchar_t> name(32768);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0 || length >= name.size()) {
        return {};
    }
    return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
}

bool restrictToOwner(const std::filesystem::path& path, std::string& reason) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        reason = systemMessage(GetLastError());
        return false;
    }
    try {
        windows::OwnerOnlySecurity security((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        std::wstring name = path.native();
        const DWORD status =
            SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, security.acl(), nullptr);
        if (status != ERROR_SUCCESS) {
            reason = systemMessage(status);
            return false;
        }
    } catch (const std::exception& error) {
        reason = error.what();
        return false;
    }
    return true;
}

}  // namespace db::platform
