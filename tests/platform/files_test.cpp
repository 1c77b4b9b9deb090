// The renumbering's files as the system makes them: new only, never through a link,
// in a private folder that goes with its file, renamed over nothing.

#include "platform/durable_rename.h"
#include "platform/local_time.h"
#include "platform/private_files.h"
#include "platform/temporary_folder.h"
#include "platform/workstation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::NewFile;
using platform::TemporaryFolder;
using testing_support::TempDir;

// Binary mode keeps zero bytes and line ends as they are on disk, so sizes can be compared
// exactly. A file that cannot be opened reads as an empty string, which is why absence is checked
// with fs::exists instead.
std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error_code form keeps a system that refuses links from throwing: the caller gets false and
// can skip the test.
bool madeSymlink(const fs::path& target, const fs::path& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

TEST(NewFile, IsMadeOnlyWhereNothingStandsAndKeepsWhatIsWrittenToIt) {
    TempDir dir;
    const fs::path file = dir.file("new");
    {
        NewFile made = NewFile::create(file);
        // The length is given because a plain literal would end at the zero byte: a, 0, b, CR and
        // LF make 5 bytes, and with the 100000 below the file holds 100005.
        made.write(std::string("a\0b\r\n", 5));
        made.write(std::string(100000, 'x'));
        EXPECT_EQ(made.readAll(), std::string("a\0b\r\n", 5) + std::string(100000, 'x'));
        made.syncAndClose();
    }
    EXPECT_EQ(read(file).size(), 100005U);

    // Something there already: refused, and left as it was.
    EXPECT_THROW(NewFile::create(file), std::system_error);
    // The same taken name is an exception from create but an empty optional from createIfAbsent.
    EXPECT_FALSE(NewFile::createIfAbsent(file).has_value());
    EXPECT_EQ(read(file).size(), 100005U);
    fs::create_directory(dir.file("folder"));
    EXPECT_FALSE(NewFile::createIfAbsent(dir.file("folder")).has_value());
    // A folder that is not there is an error, not a name that is taken.
    EXPECT_THROW(NewFile::createIfAbsent(dir.file("none") / "new"), std::system_error);
}

TEST(NewFile, IsNeverMadeThroughALink) {
    TempDir dir;
    const fs::path target = dir.file("target");
    if (!madeSymlink(target, dir.file("dangling"))) {
        GTEST_SKIP() << "this system makes no symbolic links here";
    }
    // The link's name counts as taken although its target does not exist. An open that followed
    // the link would create the target, which the next check rules out.
    EXPECT_FALSE(NewFile::createIfAbsent(dir.file("dangling")).has_value());
    EXPECT_FALSE(fs::exists(target));
    // Now the target exists, so the second link leads to a real file; its content shows that the
    // refused call neither emptied nor wrote it.
    std::ofstream(target) << "kept";
    ASSERT_TRUE(madeSymlink(target, dir.file("link")));
    EXPECT_THROW(NewFile::create(dir.file("link")), std::system_error);
    EXPECT_EQ(read(target), "kept");
}

TEST(TemporaryFolder, IsNewForEachUseAndGoesWithItsFile) {
    TempDir dir;
    fs::path first;
    {
        // Both folders live at the same time under one parent, so their names have to differ.
        TemporaryFolder folder(dir.path());
        TemporaryFolder other(dir.path());
        first = folder.path();
        EXPECT_NE(folder.path(), other.path());
        EXPECT_EQ(folder.path().parent_path(), dir.path());
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(folder.path().filename().string().rfind("Project1-", 0), 0U);
        {
            // The inner scope ends the NewFile before the folder: the file must outlast its handle
            // and go only with the folder.
            NewFile file = folder.createHeldFile("list.ini");
            file.write("[Agenda]\r\nA=AG1\r\n");
            EXPECT_EQ(file.readAll(), "[Agenda]\r\nA=AG1\r\n");
            EXPECT_TRUE(fs::is_regular_file(folder.path() / "list.ini"));
        }
        EXPECT_TRUE(fs::is_regular_file(folder.path() / "list.ini"));
#ifndef _WIN32
        // Exactly 0700: all for the owner, and not one bit for group or others.
        EXPECT_EQ(fs::status(folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // A parent that is not there: nothing is made.
    EXPECT_THROW(TemporaryFolder(dir.file("none")), std::system_error);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(RenameDurably, MovesAClosedFileButNeverOverAnother) {
    TempDir dir;
    // The temporary NewFile is destroyed at the end of the statement, so the file is closed before
    // it is renamed.
    NewFile::create(dir.file("a")).write("first");
    NewFile::create(dir.file("b")).write("second");
    EXPECT_THROW(platform::renameDurably(dir.file("a"), dir.file("b")), std::system_error);
    EXPECT_EQ(read(dir.file("a")), "first");
    EXPECT_EQ(read(dir.file("b")), "second");
    platform::renameDurably(dir.file("a"), dir.file("c"));
    EXPECT_FALSE(fs::exists(dir.file("a")));
    EXPECT_EQ(read(dir.file("c")), "first");
}

TEST(ProcessFacts, IdAndLocalTime) {
    EXPECT_GT(platform::processId(), 0);
    // A file named by a process is left over once that process has ended.
    EXPECT_TRUE(platform::processRuns(platform::processId()));
    EXPECT_FALSE(platform::processRuns(0));
    EXPECT_FALSE(platform::processRuns(-5));
    EXPECT_FALSE(platform::processRuns(std::int64_t{0x7ffffff0}));
    // 2001-09-09 01:46:40 UTC: that year and second in every time zone.
    const std::tm local = platform::localTime(1000000000);
    EXPECT_EQ(local.tm_year, 101);
    EXPECT_EQ(local.tm_sec, 40);
}

}  // namespace
