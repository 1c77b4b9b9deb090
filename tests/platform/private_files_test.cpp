// Private folders and files as the journal's are read back, on every platform: a
// folder and file of the user's alone pass, what is missing, too large or of the
// wrong kind is refused with a code that says so.

#include <gtest/gtest.h>

#include <functional>

#include "platform/private_files.h"
#include "platform/temporary_folder.h"
#include "support/system_refusal.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::NewFile;
using platform::readPrivateFile;
using platform::requirePrivateFolder;
using platform::TemporaryFolder;
using testing_support::refusal;
using testing_support::TempDir;

// The file is written through NewFile and closed before it is read back. The cap is tried at the
// exact size, above it and one byte below it: 70010, 71010 and 70009 bytes.
TEST(PrivateFiles, AFileOfTheUsersAloneInAFolderOfTheirsIsReadWhole) {
    TempDir dir;
    const TemporaryFolder folder(dir.path());
    requirePrivateFolder(folder.path());
    // The length 10 is given because the literal holds a NUL, at which the string would otherwise
    // end after "journal". The NUL and the CR LF show that the bytes come back unchanged, with no
    // text translation.
    const std::string content = std::string("journal\0\r\n", 10) + std::string(70000, 'j');
    const fs::path file = folder.path() / "journal";
    NewFile made = NewFile::create(file);
    made.write(content);
    made.syncAndClose();
    EXPECT_EQ(readPrivateFile(file, content.size()), content);
    EXPECT_EQ(readPrivateFile(file, content.size() + 1000), content);
    EXPECT_EQ(refusal([&] { readPrivateFile(file, content.size() - 1); }).code,
              std::make_error_code(std::errc::file_too_large));

    // An empty file is valid content and fits a cap of 0; it is not taken for a missing one.
    NewFile::create(folder.path() / "empty").syncAndClose();
    EXPECT_EQ(readPrivateFile(folder.path() / "empty", 0), "");
}

// A file larger than memory should hold is read piece by piece, with the same checks
// and the same cap.
TEST(PrivateFiles, AFileReadInPiecesIsTheWholeFileAndCappedTheSame) {
    TempDir dir;
    const TemporaryFolder folder(dir.path());
    std::string content;
    // Counts upwards until the text reaches at least 3 MiB and 17 bytes. The running numbers
    // differ from place to place, so a piece lost, doubled or out of order shows in the
    // comparison. Each seventh number, from 0 on, is followed by a NUL and a newline instead of a
    // space.
    for (int i = 0; content.size() < 3 * 1048576 + 17; ++i) {
        content += std::to_string(i) + (i % 7 == 0 ? std::string("\0\n", 2) : " ");
    }
    const fs::path file = folder.path() / "large";
    NewFile made = NewFile::create(file);
    made.write(content);
    made.syncAndClose();
    std::string joined;
    std::size_t pieces = 0;
    // The cap is exactly the size of the file, so it has to hold for the sum of the pieces and not
    // cut off the last one.
    platform::readPrivateFileInPieces(file, content.size(), [&](std::string_view piece) {
        joined += piece;
        ++pieces;
        return true;
    });
    EXPECT_EQ(joined, content);
    // A single piece would mean that the whole file had been held in memory at once.
    EXPECT_GT(pieces, 1U);
    // Only the start, when that is all that is wanted.
    std::string start;
    // Returning false ends the reading without an error. If the pieces went on regardless, start
    // would grow to the whole content and the size check below would fail.
    platform::readPrivateFileInPieces(file, content.size(), [&](std::string_view piece) {
        start += piece;
        return false;
    });
    EXPECT_LT(start.size(), content.size());
    EXPECT_EQ(start, content.substr(0, start.size()));
    // The same file passed above, so the one byte taken off the cap is the only reason for this
    // refusal.
    EXPECT_EQ(refusal([&] {
                  platform::readPrivateFileInPieces(file, content.size() - 1,
                                                    [](std::string_view) { return true; });
              }).code,
              std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(refusal([&] {
                  platform::readPrivateFileInPieces(folder.path() / "none", 10,
                                                    [](std::string_view) { return true; });
              }).code,
              std::make_error_code(std::errc::no_such_file_or_directory));
}

// These codes are the same on each platform. The calls are kept as functions and run only in the
// loop, where refusal() catches what they throw.
TEST(PrivateFiles, WhatIsMissingOrOfAnotherKindIsRefused) {
    TempDir dir;
    const TemporaryFolder folder(dir.path());
    NewFile::create(folder.path() / "file").syncAndClose();
    struct Case {
        const char* what;
        std::function<void()> call;
        std::errc code;
    };
    const Case cases[] = {
        {"missing file", [&] { readPrivateFile(folder.path() / "none", 10); },
         std::errc::no_such_file_or_directory},
        {"folder read as a file", [&] { readPrivateFile(folder.path(), 10); },
         std::errc::invalid_argument},
        {"file taken for a folder", [&] { requirePrivateFolder(folder.path() / "file"); },
         std::errc::not_a_directory},
    };
    for (const Case& refused : cases) {
        const testing_support::Refusal got = refusal(refused.call);
        EXPECT_EQ(got.code, std::make_error_code(refused.code)) << refused.what;
        // Whatever the wording, the error has to carry some message.
        EXPECT_FALSE(got.what.empty()) << refused.what;
    }
    // Here any error code will do; which one is left open.
    EXPECT_TRUE(refusal([&] { requirePrivateFolder(folder.path() / "none"); }).code);
}

}  // namespace
