/*
 * Asks the shell for the roaming application data folder, which serves as both configuration and
 * data base.
 */
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/user_folders.h"

namespace platform {

namespace {

std::filesystem::path roamingAppData() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder) ==
        S_OK) {
        path = folder;
    }
    // Runs after a failed call too: the returned memory is the caller's to free, and freeing null
    // does nothing.
    CoTaskMemFree(folder);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path userConfigBase() {
    return roamingAppData();
}

std::filesystem::path userDataBase() {
    return roamingAppData();
}

}  // namespace platform
