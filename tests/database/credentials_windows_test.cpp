// The credentials file on Windows: its access list must let no one in but its
// owner, SYSTEM and the Administrators.

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "database/credentials.h"
#include "database/database_error.h"
#include "platform/security_windows.h"
#include "platform/user_folders.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

const std::string kPair = "user_name=a\npassword=topsecret\n";

// An empty result means the file was accepted. Exceptions of other types pass through and fail the
// test.
std::string loadError(const fs::path& file) {
    try {
        db::loadCredentials(file);
    } catch (const db::DatabaseError& error) {
        return error.what();
    }
    return "";
}

// Made with an owner-only access list from the start, as restrictToOwner() leaves it.
fs::path ownerOnlyFile(const fs::path& file, const std::string& text) {
    // The file must be new: CREATE_NEW fails on an existing one, and the security attributes take
    // effect only when a file is created. With no file there yet this call fails, which does no
    // harm.
    DeleteFileW(file.c_str());
    platform::windows::OwnerOnlySecurity security(false);
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_NE(WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr),
              0);
    // The handle was opened without sharing, so the file has to be closed before the loader can
    // open it.
    CloseHandle(handle);
    return file;
}

// Adds an entry letting a well-known group read the file.
void grantRead(const fs::path& file, WELL_KNOWN_SID_TYPE group) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    ASSERT_NE(CreateWellKnownSid(group, nullptr, sid, &size), 0);
    PACL old = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A copy that can be written to, since the security functions take the name as a non-const
    // pointer.
    std::wstring name = file.native();
    // The old list is not a separate allocation but points into the descriptor, so the descriptor
    // must live until SetEntriesInAclW has read the list.
    ASSERT_EQ(GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &old, nullptr, &descriptor),
              ERROR_SUCCESS);
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions = GENERIC_READ;
    // GRANT_ACCESS adds to the rights already in the list, so the owner keeps access and the new
    // entry is the one difference.
    access.grfAccessMode = GRANT_ACCESS;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    // With the SID form of trustee this field holds a pointer to the SID, although its type says
    // text.
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    PACL widened = nullptr;
    ASSERT_EQ(SetEntriesInAclW(1, &access, old, &widened), ERROR_SUCCESS);
    // The protected flag keeps entries of the parent folder from being inherited, which could
    // otherwise change what the test measures.
    EXPECT_EQ(SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, widened, nullptr),
              ERROR_SUCCESS);
    LocalFree(widened);
    LocalFree(descriptor);
}

TEST(WindowsCredentials, AnOwnerOnlyFileIsReadAndOneEveryoneCanReadIsRefused) {
    TempDir dir;
    const fs::path file = ownerOnlyFile(dir.file("Project1.credentials"), kPair);
    EXPECT_EQ(db::loadCredentials(file),
              (std::vector<std::string>{"user_name=a", "password=topsecret"}));

    // From here the content is as valid as before and the access list alone differs, so the
    // refusal must come from the list. The message has to name icacls and must not show the
    // password.
    grantRead(file, WinWorldSid);
    const std::string message = loadError(file);
    EXPECT_NE(message.find("accessibile ad altri utenti"), std::string::npos) << message;
    EXPECT_NE(message.find("icacls"), std::string::npos) << message;
    EXPECT_EQ(message.find("topsecret"), std::string::npos) << message;

    // Made owner-only again, it is read again.
    ownerOnlyFile(file, kPair);
    EXPECT_EQ(loadError(file), "");
}

// An access list of allowed (or, with '-', denied) entries for the given holders.
struct Entry {
    const char* holder;  // "user", "owner" or a well-known group
    DWORD mask;
    // Inheritance flags of the entry; zero makes it apply to the file itself.
    BYTE flags = 0;
    bool denied = false;
};

TEST(WindowsCredentials, OnlyTheOwnerTheUserSystemAndTheAdministratorsMayBeLetIn) {
    platform::windows::Sid user = platform::windows::processUser();
    // The Guests group plays the file's owner below. Being a different SID from the user's, it
    // shows that owner and running user are accepted separately.
    platform::windows::Sid other = platform::windows::wellKnown(WinBuiltinGuestsSid);
    const auto sidOf = [&](const std::string& holder) -> platform::windows::Sid {
        if (holder == "user") {
            return user;
        }
        if (holder == "owner") {
            return other;
        }
        const std::vector<std::pair<std::string, WELL_KNOWN_SID_TYPE>> groups = {
            {"everyone", WinWorldSid},
            {"users", WinBuiltinUsersSid},
            {"authenticated", WinAuthenticatedUserSid},
            {"system", WinLocalSystemSid},
            {"administrators", WinBuiltinAdministratorsSid},
            {"owner rights", WinCreatorOwnerRightsSid}};
        for (const auto& [name, type] : groups) {
            if (name == holder) {
                return platform::windows::wellKnown(type);
            }
        }
        // An unknown name is a mistake in the table. The failure is recorded, and a valid SID is
        // still returned so that the list can be built.
        ADD_FAILURE() << holder;
        return user;
    };
    struct Case {
        std::vector<Entry> entries;
        bool othersHaveAccess;
    };
    // One right for a wider group is enough, even reading the attributes. An entry with an empty
    // mask, one that is passed on to children without applying here, and a denying one let nobody
    // in. An empty list also grants nothing, unlike the missing list checked at the end.
    const std::vector<Case> cases = {
        {{{"user", FILE_ALL_ACCESS}}, false},
        {{{"user", FILE_ALL_ACCESS}, {"system", FILE_ALL_ACCESS}, {"administrators", GENERIC_ALL}},
         false},
        // The owner (here another user than the one running) and OWNER RIGHTS.
        {{{"owner", FILE_ALL_ACCESS}, {"owner rights", FILE_GENERIC_READ}}, false},
        {{{"user", FILE_ALL_ACCESS}, {"everyone", FILE_GENERIC_READ}}, true},
        {{{"user", FILE_ALL_ACCESS}, {"users", FILE_READ_DATA}}, true},
        {{{"authenticated", FILE_READ_ATTRIBUTES}}, true},
        // What grants nothing on the file itself.
        {{{"user", FILE_ALL_ACCESS}, {"everyone", 0}}, false},
        {{{"user", FILE_ALL_ACCESS}, {"everyone", FILE_ALL_ACCESS, INHERIT_ONLY_ACE}}, false},
        {{{"everyone", FILE_ALL_ACCESS, 0, true}, {"user", FILE_ALL_ACCESS}}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::vector<platform::windows::Sid> sids;
        // The list needs its header plus, for each entry, the fixed part and the SID. The fixed
        // part already counts the first four bytes of the SID, so the sum is slightly more than
        // needed; denied entries have the same layout.
        DWORD size = sizeof(ACL);
        for (const Entry& entry : c.entries) {
            sids.push_back(sidOf(entry.holder));
            size += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sids.back().data());
        }
        std::vector<unsigned char> buffer(size);
        auto* acl = reinterpret_cast<ACL*>(buffer.data());
        ASSERT_NE(InitializeAcl(acl, size, ACL_REVISION), 0);
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const Entry& entry = c.entries[i];
            // Both calls append at the end, so the entries keep the order of the table.
            ASSERT_NE(entry.denied ? AddAccessDeniedAceEx(acl, ACL_REVISION, entry.flags,
                                                          entry.mask, sids[i].data())
                                   : AddAccessAllowedAceEx(acl, ACL_REVISION, entry.flags,
                                                           entry.mask, sids[i].data()),
                      0);
        }
        std::string what;
        for (const Entry& entry : c.entries) {
            what += std::string(entry.denied ? "-" : "") + entry.holder + " ";
        }
        EXPECT_EQ(platform::windows::othersHaveAccess(acl, other.data()), c.othersHaveAccess)
            << what;
    }
    // No list at all lets everyone in.
    EXPECT_TRUE(platform::windows::othersHaveAccess(nullptr, user.data()));
}

TEST(WindowsCredentials, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    fs::create_directory(dir.file("folder"));
    struct Case {
        fs::path file;
        std::string expected;
    };
    // A device name is refused like a folder, and a missing parent folder gives the same message
    // as a missing file.
    const std::vector<Case> cases = {
        {dir.file("folder"), "non è un file normale"},
        {"NUL", "non è un file normale"},
        {dir.file("missing"), "non esiste"},
        {dir.file("no") / "such", "non esiste"},
    };
    for (const Case& c : cases) {
        const std::string message = loadError(c.file);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.file << ": " << message;
    }
    // The texts, the file's name among them, are in the ANSI code page, as the window
    // reads them.
    ASSERT_EQ(GetACP(), 1252U) << "the test expects a Western European Windows";
    const std::string message = loadError(dir.file("ann\u00e8"));
    EXPECT_NE(message.find("\\ann\xe8 non esiste"), std::string::npos) << message;
    // Shows that the compiler stores the literal as the single byte E8, on which the comparison
    // above rests.
    EXPECT_EQ(std::string("\u00e8"), "\xe8");
}

TEST(WindowsCredentials, TheUserConfigurationFolderIsInTheRoamingApplicationData) {
    const char* appData = std::getenv("APPDATA");
    // Stops here if the variable is missing, because a path must not be built from a null pointer.
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(platform::userConfigFolder(), fs::path(appData) / "Project1");
    EXPECT_EQ(platform::userDataBase(), fs::path(appData));
}

}  // namespace
