/*
 * Works out the base folders for configuration and data: an absolute setting in the environment
 * wins, otherwise a fixed subfolder of the home folder is used. The result is an absolute path or
 * an empty one.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/user_folders.h"

namespace platform {

namespace {

std::filesystem::path absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // A relative setting is to be ignored, as the base directory rules say.
    if (value != nullptr && std::filesystem::path(value).is_absolute()) {
        return value;
    }
    return {};
}

std::filesystem::path homeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset; the effective user's password entry then supplies the folder.
    if (home == nullptr || *home == '\0') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
        return {};
    }
    return home;
}

std::filesystem::path baseFolder(const char* variable, const std::filesystem::path& inHome) {
    std::filesystem::path base = absoluteVariable(variable);
    if (!base.empty()) {
        return base;
    }
    const std::filesystem::path home = homeFolder();
    // An empty home is returned as it is: appending to it would give the relative path ".config",
    // which depends on the working directory.
    return home.empty() ? home : home / inHome;
}

}  // namespace

std::filesystem::path userConfigBase() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path userDataBase() {
    return baseFolder("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

}  // namespace platform
