#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace db {

// The setting's file name.
inline constexpr const char* kCredentialsFileName = "Project1.credentials";
// The largest credentials file read; a larger one is refused unread.
inline constexpr std::size_t kMaxCredentialsFileSize = 65536;
// The longest user name or password: a parameter line's length is one byte.
inline constexpr std::size_t kMaxCredentialsValueSize = 255;

// What the setting holds: the credentials, as a connection's parameter lines, and the
// folder where every run first takes a copy of both databases ("" for none).
struct ProgramSetting {
    std::vector<std::string> credentials;
    std::string backupFolder;
};

// The database credentials setting: a file of exactly one "user_name=..." and one
// "password=..." line, each value at most 255 bytes, which become a connection's
// parameter lines as they stand, and at most one "backup_folder=..." line, which
// stays with the program; blank lines and lines starting with '#' are passed over,
// a CR before a line's end is dropped. The file must be a regular file (not a link,
// a FIFO or a device), owned by the user running the program and accessible to that
// user only. Anything else is refused with a client DatabaseError that never shows
// the password.
ProgramSetting loadSetting(const std::filesystem::path& file);
// Its credentials only.
std::vector<std::string> loadCredentials(const std::filesystem::path& file);

// The credentials file to read: the one in the user's configuration folder when
// anything stands there under the file's name (so that a broken one is reported,
// not passed over), else the one beside the executable.
std::filesystem::path credentialsFile(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder);

// The credentials of the setting that credentialsFile chooses, for the window and the
// command line alike. When no setting stands in either place, as after installing the
// package, the error says where it was looked for, where it belongs and which
// delivered setting to copy there (deliveredSetting, named only when it exists).
// Other faults of a setting keep loadCredentials's errors.
ProgramSetting loadCredentialsSetting(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder,
                                      const std::filesystem::path& deliveredSetting);

}  // namespace db
