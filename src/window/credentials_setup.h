#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The connections' credentials: the setting that db::credentialsFile chooses. When no
// setting stands in either place, as after installing the package, the error says
// where it was looked for, where it belongs and which delivered setting to copy there
// (deliveredSetting, named only when it exists). Other faults of a setting keep
// db::loadCredentials's errors.
std::vector<std::string> loadWindowCredentials(const std::filesystem::path& userConfigFolder,
                                               const std::filesystem::path& executableFolder,
                                               const std::filesystem::path& deliveredSetting);
