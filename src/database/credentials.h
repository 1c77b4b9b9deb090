#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace db {

// The database credentials setting: a file of "user_name=..." and "password=..."
// lines, which become a connection's parameter lines as they stand. The file must be
// readable by its owner only; the password is never put into a message. Throws a
// client DatabaseError when the file is missing or unreadable, open to other users,
// holds another line or a value over 255 bytes, or lacks either line.
std::vector<std::string> loadCredentials(const std::filesystem::path& file);

// The setting's file name, looked for in the executable's folder.
inline constexpr const char* kCredentialsFileName = "Project1.credentials";

}  // namespace db
