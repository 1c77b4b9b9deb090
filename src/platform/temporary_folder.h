#pragma once

// A private folder for a file that lives only while it is used, such as the one an
// agenda list is loaded from.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/private_files.h"

namespace platform {

// A fresh folder of our own under the parent, readable by the user only, with a
// name nobody else holds; its files are made through it, so that nothing planted in
// the parent is followed. Removed with the files made in it when destroyed.
// The environment variable that names the system's temporary folder, and its value;
// both empty when none is set (the system's default folder is used).
struct TemporaryFolderSetting {
    std::string name;
    std::string value;
};
TemporaryFolderSetting temporaryFolderSetting();

class TemporaryFolder {
public:
    // Throws std::system_error.
    explicit TemporaryFolder(const std::filesystem::path& parent);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A new file of that name in the folder, held exclusively. One file per folder.
    NewFile createHeldFile(const std::string& name);

    // The pattern of the folders' names, shown when the folder cannot be made.
    static const char* namePattern() { return "Project1-XXXXXX"; }

private:
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;
    std::string fileName_;
};

}  // namespace platform
