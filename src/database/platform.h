#pragma once

// What the data-access layer asks of the operating system. One implementation per
// platform (platform_posix.cpp, platform_windows.cpp), chosen by the build; nothing
// else in the program includes a system header.

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace db::platform {

// A shared library loaded by file name, as the system searches for it: null when it
// cannot be loaded.
void* openLibrary(const std::string& fileName);

// An entry point of a loaded library; null when it has none, with the system's
// reason in `reason`.
void* findSymbol(void* library, const char* name, std::string& reason);

void closeLibrary(void* library);

// The client library's file names, in the order they are tried; the last one tried
// is named when none loads.
std::vector<std::string> clientLibraryFileNames();

// A file that must be private to the user running the program, judged by what was
// opened (never through a link, never waiting for a FIFO's writer) and read whole.
struct OwnerOnlyFile {
    enum class Outcome {
        Read,
        Missing,
        Link,
        NotRegular,
        OtherOwner,
        OthersHaveAccess,
        TooLarge,
        OpenFailed,
        ReadFailed
    };
    Outcome outcome = Outcome::OpenFailed;
    // The content when Read; the system's reason when OpenFailed or ReadFailed.
    std::string text;
    // The system's code when OpenFailed or ReadFailed.
    std::error_code error;
};

// Reads at most maxSize bytes; a larger file (also one grown while read) is TooLarge.
OwnerOnlyFile readOwnerOnlyFile(const std::filesystem::path& file, std::size_t maxSize);

// A path as the program's texts carry it: bytes in the local 8-bit encoding (on
// Windows the ANSI code page; a character it lacks becomes '?').
std::string localText(const std::filesystem::path& path);

// How the operator makes a file owner-only, for the refusal's text.
std::string ownerOnlyHint(const std::filesystem::path& file);

// False only when nothing surely stands under the name (a dangling link stands).
bool mayExist(const std::filesystem::path& path);

// The user's configuration base folder (XDG_CONFIG_HOME or ~/.config; on Windows
// the roaming application data folder); empty when none is known.
std::filesystem::path userConfigBase();

// The user's application data base folder (XDG_DATA_HOME or ~/.local/share; on
// Windows the roaming application data folder, where the window's
// QStandardPaths::AppDataLocation lies too); empty when none is known.
std::filesystem::path userDataBase();

// The folder of the running program's executable; empty when it cannot be known.
std::filesystem::path executableFolder();

// Makes a file or folder of the user's accessible to the user only (a folder's
// new entries inherit that); false with the system's reason when it cannot.
bool restrictToOwner(const std::filesystem::path& path, std::string& reason);

}  // namespace db::platform
