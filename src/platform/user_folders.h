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

}  // namespace platform
