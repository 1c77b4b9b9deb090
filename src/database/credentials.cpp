/*
 * Finds the credentials file, reads it under the platform's private-file checks and parses it into
 * connection parameter lines and a backup folder. loadCredentialsSetting picks the place through
 * credentialsFile, gives a user without a setting of their own a message saying where to put one,
 * and otherwise hands the file to loadSetting. Refusals of a file's access or content are built by
 * refused from the path and a reason; for a bad line the reason holds its number or key, not its
 * value.
 */
#include "database/credentials.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "database/database_error.h"
#include "platform/local_encoding.h"
#include "platform/private_files.h"
#include "texts/operator_texts.h"

namespace db {

namespace {

DatabaseError refused(const std::filesystem::path& file, const std::string& reason) {
    return DatabaseError::client(texts::credentialsFileRefused(platform::localText(file), reason));
}

// The catch only notes the problem and the system's message; the switch after it turns them into a
// refusal. ReadFailed leaves the switch for the last throw, which also takes a problem that has no
// case.
std::string readChecked(const std::filesystem::path& file) {
    using Problem = platform::PrivateFileError::Problem;
    Problem problem = Problem::ReadFailed;
    std::string reason;
    try {
        return platform::readPrivateFile(file, kMaxCredentialsFileSize);
    } catch (const platform::PrivateFileError& error) {
        problem = error.problem();
        reason = error.code().message();
    }
    switch (problem) {
        case Problem::Missing:
            throw refused(file, texts::kFileMissing);
        case Problem::Link:
            throw refused(file, texts::kCredentialsLink);
        case Problem::NotRegular:
        case Problem::NotFolder:
            throw refused(file, texts::kNotRegularFile);
        case Problem::OtherOwner:
            throw refused(file, texts::kCredentialsOtherOwner);
        case Problem::OthersHaveAccess:
            throw refused(file, texts::credentialsOthersHaveAccess(platform::ownerOnlyHint(file)));
        case Problem::TooLarge:
            throw refused(file, texts::tooLarge(kMaxCredentialsFileSize));
        case Problem::OpenFailed:
            throw refused(file, texts::credentialsCannotOpen(reason));
        case Problem::ReadFailed:
            break;
    }
    throw refused(file, texts::credentialsCannotRead(reason));
}

// The setting's one line that is not sent to the server.
constexpr std::string_view kBackupFolderName = "backup_folder";

// Blanks may precede the '#'. They are not trimmed from other lines, so " user_name=x" is not
// passed over and is later refused, as its name starts with a blank.
bool passedOver(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

ProgramSetting loadSetting(const std::filesystem::path& file) {
    const std::string text = readChecked(file);
    ProgramSetting setting;
    std::vector<std::string>& lines = setting.credentials;
    bool hasUser = false;
    bool hasPassword = false;
    bool hasBackupFolder = false;
    std::size_t number = 0;
    // Both ends of text work: "a\n" sets start to 2, the size, and stops without an extra empty
    // line, while a last line without a line break runs to the end of the text.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the one an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (passedOver(line)) {
            continue;
        }
        // Only the line's number: a mistyped line may hold the password.
        const std::size_t equals = line.find('=');
        // Only the first '=' splits the line, so "password=a=b" has the value "a=b". Without any
        // '=' this is the whole line, which is why the conditions below also test for npos.
        const std::string_view name = line.substr(0, equals);
        // Handled before the credentials, so this line never reaches the parameter lines and the
        // value limit below does not apply to it.
        if (equals != std::string_view::npos && name == kBackupFolderName) {
            if (hasBackupFolder) {
                throw refused(file, texts::credentialsRepeatedLine(std::string(name), number));
            }
            hasBackupFolder = true;
            setting.backupFolder = std::string(line.substr(equals + 1));
            continue;
        }
        if (equals == std::string_view::npos || (name != "user_name" && name != "password")) {
            throw refused(file, texts::credentialsInvalidLine(number));
        }
        // A reference, so that one test and one assignment serve both names.
        bool& seen = name == "user_name" ? hasUser : hasPassword;
        if (seen) {
            throw refused(file, texts::credentialsRepeatedLine(std::string(name), number));
        }
        seen = true;
        // Counts the bytes after the '='. For "password=" the '=' is at 8, so a line of 264 bytes
        // has a value of 255 and passes, and one of 265 is refused.
        if (line.size() - equals - 1 > kMaxCredentialsValueSize) {
            throw refused(
                file, texts::credentialsValueTooLong(std::string(name), kMaxCredentialsValueSize));
        }
        // The line is kept whole, name included, because a connection's parameters have the form
        // name=value.
        lines.emplace_back(line);
    }
    // Asks whether both lines were there, not whether their values hold anything: "password="
    // counts as given.
    if (!hasUser || !hasPassword) {
        throw refused(file, texts::kCredentialsIncomplete);
    }
    return setting;
}

std::vector<std::string> loadCredentials(const std::filesystem::path& file) {
    return loadSetting(file).credentials;
}

namespace {}  // namespace

// An empty userConfigFolder skips the user's place. The fallback path is returned without a look
// at whether a file stands there, so callers must be ready for a missing one.
std::filesystem::path credentialsFile(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder) {
    if (!userConfigFolder.empty()) {
        std::filesystem::path candidate = userConfigFolder / kCredentialsFileName;
        // Only a file that is surely not there lets the lookup go on; one that cannot
        // be looked at is chosen, so that loading it tells why.
        if (platform::mayExist(candidate)) {
            return candidate;
        }
    }
    return executableFolder / kCredentialsFileName;
}

ProgramSetting loadCredentialsSetting(const std::filesystem::path& userConfigFolder,
                                      const std::filesystem::path& executableFolder,
                                      const std::filesystem::path& deliveredSetting) {
    const std::filesystem::path file = credentialsFile(userConfigFolder, executableFolder);
    // The user's own setting is chosen whenever anything stands there, so an absent
    // choice means that neither place holds one.
    if (!platform::mayExist(file)) {
        std::error_code error;
        // symlink_status looks at the link itself, so a link counts as delivered even when its
        // target is gone. The error code keeps a failed look from throwing; the file then is
        // simply not named.
        const bool delivered =
            !deliveredSetting.empty() &&
            std::filesystem::exists(std::filesystem::symlink_status(deliveredSetting, error));
        throw DatabaseError::client(texts::missingCredentials(
            kCredentialsFileName, platform::localText(userConfigFolder),
            platform::localText(executableFolder),
            platform::ownerOnlyHint(userConfigFolder / kCredentialsFileName),
            delivered ? platform::localText(deliveredSetting) : std::string()));
    }
    // The setting beside the executable is another user's (an installation's, say):
    // this user lacks one of their own, which is what the message says.
    if (!userConfigFolder.empty() && file != userConfigFolder / kCredentialsFileName) {
        // Reads only to learn why a read would fail and drops the content. Problems other than the
        // two below are swallowed here, because loadSetting reads the file again and reports them.
        try {
            platform::readPrivateFile(file, kMaxCredentialsFileSize);
        } catch (const platform::PrivateFileError& error) {
            using Problem = platform::PrivateFileError::Problem;
            // Another user's file shows itself in two ways: it opens but has a different owner, or
            // its permissions already stop the open. Other open failures keep their own message.
            if (error.problem() == Problem::OtherOwner ||
                (error.problem() == Problem::OpenFailed &&
                 error.code() == std::errc::permission_denied)) {
                throw DatabaseError::client(texts::credentialsOfAnotherUser(
                    platform::localText(userConfigFolder / kCredentialsFileName),
                    platform::localText(file),
                    platform::ownerOnlyHint(userConfigFolder / kCredentialsFileName)));
            }
        }
    }
    return loadSetting(file);
}

}  // namespace db
