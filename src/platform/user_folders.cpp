#include "platform/user_folders.h"

namespace platform {

namespace {

// The base folder/Project1; empty when no base is known.
std::filesystem::path programFolder(const std::filesystem::path& base) {
    return base.empty() ? base : base / "Project1";
}

}  // namespace

std::filesystem::path userConfigFolder() {
    return programFolder(userConfigBase());
}

std::filesystem::path userDataFolder() {
    return programFolder(userDataBase());
}

}  // namespace platform
