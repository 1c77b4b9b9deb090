#pragma once

// Files of the user's alone: made new, read back, refused when others can reach
// them. Failures throw std::system_error with the system's code, no text of their
// own but for the refusals of private folders and files, which say why: callers say
// which file and what for.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace platform {

// A file made new by us: never through a link, readable and writable by the user
// only. Closed when destroyed.
class NewFile {
public:
    // Throws std::system_error, also when something stands under the name.
    static NewFile create(const std::filesystem::path& file);
    // Nothing when something already stands under the name; throws otherwise.
    static std::optional<NewFile> createIfAbsent(const std::filesystem::path& file);
    // A file of the program's that exists, opened to add at its end, never through a
    // link. Throws std::system_error.
    static NewFile appendTo(const std::filesystem::path& file);

    ~NewFile();
    NewFile(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    NewFile& operator=(NewFile&&) = delete;

    void write(std::string_view bytes);
    // The whole file, read from its start.
    std::string readAll();
    // Keeps every other opener out for as long as the file is open.
    void holdExclusively();
    // Everything on the disk, then closed; nothing may be done with it afterwards.
    void syncAndClose();

private:
    friend class TemporaryFolder;
    // The same value for "none" on both systems: -1 and INVALID_HANDLE_VALUE.
    static constexpr std::intptr_t kNone = -1;

    explicit NewFile(std::intptr_t handle) : handle_(handle) {}
    // The new file's handle; kNone with the system's code in `existing` when
    // something stands under the name. Throws for any other failure.
    static std::intptr_t open(const std::filesystem::path& file, std::error_code& existing);
    static std::intptr_t openForAppending(const std::filesystem::path& file);
    // What the systems do differently; each throws std::system_error. A read gives 0
    // at the end of the file.
    void rewind();
    std::size_t readSome(char* into, std::size_t most);
    std::size_t writeSome(const char* bytes, std::size_t count);

    std::intptr_t handle_;
};

// A private file or folder that cannot be used: refused as it is (the text says why,
// for the operator), or not opened or read (the system's code and text).
class PrivateFileError : public std::system_error {
public:
    enum class Problem {
        Missing,
        Link,
        NotRegular,
        NotFolder,
        OtherOwner,
        OthersHaveAccess,
        TooLarge,
        OpenFailed,
        ReadFailed
    };

    PrivateFileError(Problem problem, std::error_code code)
        : std::system_error(code), problem_(problem) {}
    // A refusal, with the code that goes with it; maxBytes is the cap of TooLarge.
    static PrivateFileError refusal(Problem problem, std::size_t maxBytes = 0);

    Problem problem() const { return problem_; }
    // A refusal's reason alone, which says all: the system's text for the code that
    // goes with it would only add an unrelated English phrase.
    const char* what() const noexcept override {
        return reason_.empty() ? std::system_error::what() : reason_.c_str();
    }

private:
    PrivateFileError(Problem problem, std::error_code code, std::string reason)
        : std::system_error(code), problem_(problem), reason_(std::move(reason)) {}

    Problem problem_;
    std::string reason_;
};

// A file of the user's alone, read whole: never through a link, never waiting for a
// FIFO's writer, and only a regular file owned by the user and open to no one else,
// of at most maxBytes (also when it grows while read). Throws PrivateFileError
// otherwise.
std::string readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes);

// The same file handed on piece by piece as it is read, so that a large file is never
// held whole; the pieces are views valid during the call only. Reading stops early
// when the call gives false.
using ReadPiece = std::function<bool(std::string_view piece)>;
void readPrivateFileInPieces(const std::filesystem::path& file, std::size_t maxBytes,
                             const ReadPiece& piece);

// Throws PrivateFileError unless the folder is a real folder (not a link or a
// junction), owned by the user running the program and open to no one else, or
// std::system_error when it cannot be looked at.
void requirePrivateFolder(const std::filesystem::path& folder);

// Makes a file or folder of the user's accessible to the user only (a folder's new
// entries inherit that). Throws std::system_error when it cannot.
void restrictToOwner(const std::filesystem::path& path);

// How the operator makes a file owner-only, for the refusal's text.
std::string ownerOnlyHint(const std::filesystem::path& file);
// The same for a folder: the command that makes it the user's alone, as the system
// gives it.
std::string ownerOnlyFolderHint(const std::filesystem::path& folder);

// False only when nothing surely stands under the name (a dangling link stands).
bool mayExist(const std::filesystem::path& path);

}  // namespace platform
