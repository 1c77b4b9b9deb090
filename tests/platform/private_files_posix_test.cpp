// Private folders and files on POSIX, as a forged or planted journal would stand:
// links, FIFOs, devices, folders, files others may open and files of another user
// are refused by what was opened, never read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <vector>

#include "platform/private_files.h"
#include "support/system_refusal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::readPrivateFile;
using platform::requirePrivateFolder;
using testing_support::refusal;
using testing_support::TempDir;

// Handed to chown as both owner and group. The kernel takes the bare number, so no account with
// this id has to exist.
constexpr uid_t kOtherUser = 65534;

// The content is written before the mode is set, so a mode such as 0400 does not stop the writing.
// The mode is set with chmod because the umask would otherwise strip bits from it. The path is
// returned so that a call can stand inside a table of cases.
fs::path privateFile(const fs::path& file, mode_t mode, const std::string& content = "codes") {
    std::ofstream(file, std::ios::binary) << content;
    ::chmod(file.c_str(), mode);
    return file;
}

// As with privateFile(), chmod gives the exact mode: under a umask of 022 a folder asked for as
// 0777 would come out as 0755.
fs::path folderOf(const fs::path& folder, mode_t mode) {
    fs::create_directory(folder);
    ::chmod(folder.c_str(), mode);
    return folder;
}

// A path that is to be refused, with the code and a word of the reason.
struct Refused {
    fs::path path;
    std::errc code;
    const char* reason;
};

// Runs the call on each path in turn. The failures name the path, since all cases share these two
// checks.
void expectEachRefused(const std::vector<Refused>& cases,
                       const std::function<void(const fs::path&)>& call) {
    for (const Refused& refused : cases) {
        const testing_support::Refusal got = refusal([&] { call(refused.path); });
        // Both sides are std::error_code, so the category has to match as well as the number.
        EXPECT_EQ(got.code, std::make_error_code(refused.code)) << refused.path;
        // Only a fragment of the message is looked for, so the rest of its wording may change
        // without breaking the test.
        EXPECT_NE(got.what.find(refused.reason), std::string::npos)
            << refused.path << ": " << got.what;
    }
}

// The cap is 5, the exact size of "codes", so it is inclusive: 5 bytes are read, while the 6 of
// "codes!" are refused.
TEST(PrivateFilesPosix, OnlyARegularFileOfTheUsersAloneIsRead) {
    TempDir dir;
    const fs::path good = privateFile(dir.file("good"), 0600);
    EXPECT_EQ(readPrivateFile(good, 5), "codes");
    // Read-only for its owner is private too.
    EXPECT_EQ(readPrivateFile(privateFile(dir.file("read-only"), 0400), 5), "codes");

    // The link points to the file that was just read without trouble, so only the link itself can
    // be the cause of the refusal.
    fs::create_symlink(good, dir.file("link"));
    // The three modes each open the file in another way: 0644 lets group and others read, 0660
    // lets the group read and write, 0602 lets others write only. A single such bit is enough for
    // the refusal.
    const std::vector<Refused> refusals = {
        {dir.file("link"), std::errc::too_many_symbolic_link_levels, "collegamento"},
        {folderOf(dir.file("folder"), 0700), std::errc::invalid_argument, "non è un file"},
        {"/dev/null", std::errc::invalid_argument, "non è un file"},
        {privateFile(dir.file("0644"), 0644), std::errc::permission_denied, "altri utenti"},
        {privateFile(dir.file("0660"), 0660), std::errc::permission_denied, "altri utenti"},
        {privateFile(dir.file("0602"), 0602), std::errc::permission_denied, "altri utenti"},
        {privateFile(dir.file("large"), 0600, "codes!"), std::errc::file_too_large, "5 byte"},
        {dir.file("none"), std::errc::no_such_file_or_directory, "non esiste"},
    };
    expectEachRefused(refusals, [](const fs::path& file) { readPrivateFile(file, 5); });
    // Read piece by piece, the same files are refused the same way.
    expectEachRefused(refusals, [](const fs::path& file) {
        // The callback asks for more each time, so a refusal cannot be missed by stopping early.
        platform::readPrivateFileInPieces(file, 5, [](std::string_view) { return true; });
    });
}

TEST(PrivateFilesPosix, AFifoIsRefusedAtOnceWithoutWaitingForAWriter) {
    TempDir dir;
    const fs::path fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A plain open of a FIFO for reading blocks until a writer comes. The read runs on a thread of
    // its own so that such a wait is reported as a failure instead of hanging the whole run.
    auto reading = std::async(std::launch::async,
                              [&] { return refusal([&] { readPrivateFile(fifo, 100); }); });
    // Ten seconds only bound the wait. The writer has to be opened before get() below, which would
    // otherwise wait for the blocked thread for ever.
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer frees the waiting open, so that the test can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "the FIFO was waited on";
        ::close(writer);
    }
    // The same code as for a folder or a device: a FIFO counts as something that is not a regular
    // file.
    EXPECT_EQ(reading.get().code, std::make_error_code(std::errc::invalid_argument));
}

TEST(PrivateFilesPosix, OnlyARealFolderOfTheUsersAloneIsPrivate) {
    TempDir dir;
    const fs::path good = folderOf(dir.file("good"), 0700);
    // Passing means returning without an exception; one thrown here would fail the test. A
    // trailing slash on a real folder makes no difference.
    requirePrivateFolder(good);
    requirePrivateFolder(good.string() + "/");
    fs::create_directory_symlink(good, dir.file("link"));
    // 0701 gives others nothing but the right to pass through the folder, and that is already too
    // much. 0750 opens it to the group alone.
    expectEachRefused(
        {
            {dir.file("link"), std::errc::too_many_symbolic_link_levels, "collegamento"},
            // With a slash a plain open would follow it.
            {dir.file("link").string() + "/", std::errc::too_many_symbolic_link_levels,
             "collegamento"},
            {folderOf(dir.file("0777"), 0777), std::errc::permission_denied, "altri utenti"},
            {folderOf(dir.file("0750"), 0750), std::errc::permission_denied, "altri utenti"},
            {folderOf(dir.file("0701"), 0701), std::errc::permission_denied, "altri utenti"},
            {privateFile(dir.file("file"), 0600), std::errc::not_a_directory, "cartella"},
        },
        requirePrivateFolder);
    EXPECT_EQ(refusal([&] { requirePrivateFolder(dir.file("none")); }).code,
              std::make_error_code(std::errc::no_such_file_or_directory));
}

TEST(PrivateFilesPosix, AnotherUsersFileOrFolderIsRefused) {
    // Without root the chown calls below would fail and there would be nothing to test.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    TempDir dir;
    // The modes are the ones accepted for the user's own file and folder, so the owner is the only
    // thing left to refuse.
    const fs::path file = privateFile(dir.file("planted"), 0600);
    const fs::path folder = folderOf(dir.file("planted-folder"), 0700);
    // Asserted, because after a failed chown the file would still be the user's own and the checks
    // below would mean nothing.
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    expectEachRefused({{file, std::errc::operation_not_permitted, "altro utente"}},
                      [](const fs::path& planted) { readPrivateFile(planted, 100); });
    expectEachRefused({{folder, std::errc::operation_not_permitted, "altro utente"}},
                      requirePrivateFolder);
}

}  // namespace
