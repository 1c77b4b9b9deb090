#pragma once

// Handles, security identifiers, access lists and the errors of Windows calls,
// shared by the Windows implementations of the platform; included by *_windows.cpp
// files only.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform::windows {

// The failure of a call, with its code of GetLastError() (or the code it returned).
[[noreturn]] inline void fail(DWORD error, const char* call = nullptr) {
    if (call != nullptr) {
        throw std::system_error(static_cast<int>(error), std::system_category(), call);
    }
    throw std::system_error(static_cast<int>(error), std::system_category());
}

// A handle owned by one object, closed when destroyed.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // Hands the handle over to whoever keeps it as a number.
    HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

    // Closes now and says whether closing failed.
    void close() {
        if (CloseHandle(release()) == 0) {
            fail(GetLastError());
        }
    }

private:
    HANDLE handle_;
};

// The handles that the platform's headers keep as integers, so that they need no
// system header; -1 is INVALID_HANDLE_VALUE.
inline HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}
inline std::intptr_t valueOf(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// The codes of a create that found something under the name.
inline bool standsThere(DWORD error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// A file made new (CREATE_NEW, so never through a link: a link standing there makes
// it fail), shared with no one, owner-only; INVALID_HANDLE_VALUE when it cannot be.
HANDLE createNew(const std::filesystem::path& file);

// A security identifier held in a buffer of its own.
using Sid = std::vector<unsigned char>;

// The user the process runs as, and the owner it gives new objects (the same user,
// or the Administrators group for an elevated process).
Sid processUser();
Sid processDefaultOwner();
Sid wellKnown(WELL_KNOWN_SID_TYPE type);

// True when the access list lets anyone other than the owner, the process's user,
// SYSTEM or the Administrators open the object in any way.
bool othersHaveAccess(const ACL* dacl, PSID owner);

// Who may open a file or folder, as its owner and access list say.
enum class Access {
    // Owned by the process's user (or the owner it gives new objects), and no one
    // else but SYSTEM and the Administrators let in.
    OwnerOnly,
    OtherOwner,
    OthersHaveAccess
};

// Judges an object opened with READ_CONTROL; throws std::system_error when its
// security cannot be read.
Access judgeAccess(HANDLE object);

// A protected access list granting full access to the process's user, SYSTEM and
// the Administrators only (as a user's profile folder does; those two can take any
// file anyway); for a folder, inherited by what is made in it. Given when an object
// is created, so that it is never open to others for a moment.
class OwnerOnlySecurity {
public:
    explicit OwnerOnlySecurity(bool folder);
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    ACL* acl() { return reinterpret_cast<ACL*>(acl_.data()); }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    std::vector<Sid> sids_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// The system's text for an error code of GetLastError().
std::string systemMessage(DWORD code);

}  // namespace platform::windows
