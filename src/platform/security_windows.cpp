/*
 * Answers who may reach a Windows object, and builds the access list that keeps others out.
 * judgeAccess reads an object's owner and list, compares the owner with the identities in the
 * process token, and only then lets othersHaveAccess go through the entries. OwnerOnlySecurity
 * works the other way: it grants full access to the user, the system and the administrators,
 * identities that othersHaveAccess accepts, so what createNew makes passes the later check. SIDs
 * are kept as copied bytes, independent of the buffers they came from.
 */
#include "platform/security_windows.h"

#include <aclapi.h>

#include <memory>
#include <system_error>

namespace platform::windows {

namespace {

std::vector<unsigned char> tokenInformation(TOKEN_INFORMATION_CLASS kind) {
    HANDLE opened = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened) == 0) {
        fail(GetLastError(), "OpenProcessToken");
    }
    const Handle token(opened);
    DWORD size = 0;
    // Called without a buffer only to learn the size, so its failure is expected. Should it fail
    // otherwise, size stays 0 and the second call reports the error.
    GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (GetTokenInformation(token.get(), kind, buffer.data(), size, &size) == 0) {
        fail(GetLastError(), "GetTokenInformation");
    }
    return buffer;
}

// Windows returns pointers into a larger buffer; the copy outlives it.
Sid copied(PSID sid) {
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

bool same(const Sid& sid, PSID other) {
    return EqualSid(const_cast<unsigned char*>(sid.data()), other) != 0;
}

}  // namespace

Sid processUser() {
    std::vector<unsigned char> info = tokenInformation(TokenUser);
    return copied(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid);
}

// The owner that new objects get, which may differ from the user: for an elevated administrator it
// can be the Administrators group.
Sid processDefaultOwner() {
    std::vector<unsigned char> info = tokenInformation(TokenOwner);
    return copied(reinterpret_cast<TOKEN_OWNER*>(info.data())->Owner);
}

Sid wellKnown(WELL_KNOWN_SID_TYPE type) {
    Sid sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (CreateWellKnownSid(type, nullptr, sid.data(), &size) == 0) {
        fail(GetLastError(), "CreateWellKnownSid");
    }
    // The buffer had the largest size a SID can have; the call set size to what it used.
    sid.resize(size);
    return sid;
}

// Expects an owner already accepted by judgeAccess, since entries for that owner count as
// harmless. One unknown SID is enough: a list of the user, the system and Everyone gives true. An
// empty list grants nothing to anyone and gives false.
bool othersHaveAccess(const ACL* dacl, PSID owner) {
    // No list at all lets everyone in.
    if (dacl == nullptr) {
        return true;
    }
    const std::vector<Sid> trusted = {processUser(), wellKnown(WinLocalSystemSid),
                                      wellKnown(WinBuiltinAdministratorsSid),
                                      wellKnown(WinCreatorOwnerRightsSid)};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (GetAce(const_cast<ACL*>(dacl), i, &entry) == 0) {
            // An entry that cannot be read counts as access for others.
            return true;
        }
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        // Entries for what is made inside, and refusals, grant nothing here.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // Conditional and object entries are not judged: refused to be safe.
            return true;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Mask == 0) {
            continue;
        }
        // SidStart is the first DWORD of a SID that lies inside the entry itself, so its address
        // is the SID's.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        bool known = owner != nullptr && EqualSid(sid, owner) != 0;
        for (const Sid& candidate : trusted) {
            known = known || same(candidate, sid);
        }
        if (!known) {
            return true;
        }
    }
    return false;
}

Access judgeAccess(HANDLE object) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetSecurityInfo(object, SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         &owner, nullptr, &dacl, nullptr, &descriptor);
    // The error is the return value here, not the last error.
    if (status != ERROR_SUCCESS) {
        fail(status, "GetSecurityInfo");
    }
    // The descriptor holds the owner and the list: freed however this ends.
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    const Sid user = processUser();
    const Sid defaultOwner = processDefaultOwner();
    // Either identity is accepted, so that files the process made under its default owner are not
    // taken for someone else's.
    if (owner == nullptr || (!same(user, owner) && !same(defaultOwner, owner))) {
        return Access::OtherOwner;
    }
    return othersHaveAccess(dacl, owner) ? Access::OthersHaveAccess : Access::OwnerOnly;
}

OwnerOnlySecurity::OwnerOnlySecurity(bool folder)
    : sids_{processUser(), wellKnown(WinLocalSystemSid), wellKnown(WinBuiltinAdministratorsSid)} {
    DWORD size = sizeof(ACL);
    for (Sid& sid : sids_) {
        // An entry's struct already counts the SID's first DWORD, which is taken off. With SIDs of
        // 28, 12 and 16 bytes the list needs 8 + 36 + 20 + 24 = 88.
        size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid.data());
    }
    acl_.resize(size);
    const DWORD inherit = folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
    bool made = InitializeAcl(acl(), size, ACL_REVISION) != 0;
    for (Sid& sid : sids_) {
        // After a failure no further call is made, so the last error read below is that of the
        // step that failed.
        made = made && AddAccessAllowedAceEx(acl(), ACL_REVISION, inherit, FILE_ALL_ACCESS,
                                             sid.data()) != 0;
    }
    made = made && InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) != 0 &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE) != 0 &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED) != 0;
    if (!made) {
        fail(GetLastError(), "owner-only access list");
    }
    attributes_.nLength = sizeof attributes_;
    // These are pointers within the object: attributes_ to descriptor_, and that to the list. It
    // must stay alive and in place while Windows uses them.
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
}

// The share mode 0 keeps other openers out while the handle is open, and the access list applies
// from the moment of creation. A file that cannot be made gives INVALID_HANDLE_VALUE, not an
// exception, so that NewFile::open can tell a taken name from other errors.
HANDLE createNew(const std::filesystem::path& file) {
    OwnerOnlySecurity security(false);
    return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, security.attributes(),
                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

std::string systemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

}  // namespace platform::windows
