#pragma once

#include <filesystem>

namespace platform {

// The user's configuration base folder (XDG_CONFIG_HOME or ~/.config; on Windows
// the roaming application data folder); empty when none is known.
std::filesystem::path userConfigBase();

// The user's application data base folder (XDG_DATA_HOME or ~/.local/share; on
// Windows the roaming application data folder, where the window's
// QStandardPaths::AppDataLocation lies too); empty when none is known.
std::filesystem::path userDataBase();

// The program's folder in the user's configuration folder: $XDG_CONFIG_HOME/Project1
// or, without it, ~/.config/Project1; empty when no home folder is known.
std::filesystem::path userConfigFolder();

// The program's folder in the user's data folder, where runs keep their journal and
// their reports: $XDG_DATA_HOME/Project1 or, without it, ~/.local/share/Project1 (on
// Windows %APPDATA%\Project1, as Qt's AppDataLocation); empty when none is known.
std::filesystem::path userDataFolder();

}  // namespace platform
