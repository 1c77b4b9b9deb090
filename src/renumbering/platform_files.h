#pragma once

// The files the renumbering writes, as the operating system makes them: one
// implementation per platform (platform_files_posix.cpp, platform_files_windows.cpp),
// chosen by the build (platform_files.cpp holds what both share). Failures throw
// std::system_error with the system's code, no text of their own but for the
// refusals of private folders and files, which say why: callers say which file and
// what for.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace renumbering::platform {

// A file made new by us: never through a link, readable and writable by the user
// only. Closed when destroyed.
class NewFile {
public:
    // Throws std::system_error, also when something stands under the name.
    static NewFile create(const std::filesystem::path& file);
    // Nothing when something already stands under the name; throws otherwise.
    static std::optional<NewFile> createIfAbsent(const std::filesystem::path& file);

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
    friend class PrivateFolder;
    explicit NewFile(std::intptr_t handle) : handle_(handle) {}
    static std::intptr_t open(const std::filesystem::path& file, bool& exists);

    std::intptr_t handle_;
};

// A fresh folder of our own under the parent, readable by the user only, with a
// name nobody else holds; its files are made through it, so that nothing planted in
// the parent is followed. Removed with the files made in it when destroyed.
class PrivateFolder {
public:
    // Throws std::system_error.
    explicit PrivateFolder(const std::filesystem::path& parent);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // A new file of that name in the folder, held exclusively. One file per folder.
    NewFile createHeldFile(const std::string& name);

    // The pattern of the folders' names, shown when the folder cannot be made.
    static const char* namePattern();

private:
    std::filesystem::path path_;
    std::intptr_t handle_ = -1;
    std::string fileName_;
};

// Renames a closed file to a name that nothing holds yet, written through to the disk
// with the folder that holds it.
void renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);

// Throws std::system_error unless the folder is a real folder (not a link or a
// junction), owned by the user running the program and open to no one else; the
// error's text then says why, for the operator.
void requirePrivateFolder(const std::filesystem::path& folder);

// A file of the user's alone, read whole: never through a link, never waiting for a
// FIFO's writer, and only a regular file owned by the user and open to no one else,
// of at most maxBytes (also when it grows while read). Throws std::system_error
// otherwise, its text saying why for a file refused as it is.
std::string readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes);

// The id of this process, as the database server sees it.
std::int64_t processId();

// The local time of a moment.
std::tm localTime(std::time_t moment);

}  // namespace renumbering::platform
