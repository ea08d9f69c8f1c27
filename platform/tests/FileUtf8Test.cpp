/*
 * Checks the file helpers against real files in a scratch folder that the fixture owns for the
 * length of a test. Contents go through open, write, read and seek, and the results are confirmed
 * by byte counts or by the standard library. Failures are covered beside the successes: null and
 * empty paths, absent files, and a plain file standing where a folder is needed.
 */
#include "platform/FileUtf8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "platform/RunFolder.h"

namespace {

class FileUtf8Test : public ::testing::Test {
  protected:
    std::string file(const std::string& name) const { return m_own.File(name); }

    // Must stay declared before m_folder, which is initialised from it; members are initialised in
    // declaration order.
    const platform::RunFolder m_own{"media-utils"};
    const std::string m_folder = m_own.Path().string();
};

}  // namespace

TEST_F(FileUtf8Test, WriteReadLengthAndSeek) {
    const std::string path = file("\xe4\xb8\xad.bin");  // a UTF-8 name
    FILE* out = OpenFileUtf8("wb", path.c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(WriteFileBytes(out, "0123456789", 10), 10);
    fclose(out);

    FILE* in = OpenFileUtf8("rb", path.c_str());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(GetFileLength(in), 10);
    char buffer[4] = {};
    EXPECT_EQ(ReadFileBytes(in, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(SeekFileFromStart(in, 7), 0);
    // Four bytes are asked for, but from offset 7 of 10 only three remain, so a short count is the
    // right answer, not an error.
    EXPECT_EQ(ReadFileBytes(in, buffer, 4), 3);
    EXPECT_EQ(WriteFileBytes(in, "x", 1), 0);  // read-only
    fclose(in);

    FILE* append = OpenFileUtf8("a", path.c_str());
    ASSERT_NE(append, nullptr);
    WriteFileBytes(append, "ab", 2);
    fclose(append);
    // Ten bytes from the first write plus two appended; a mode that truncated would leave 2.
    EXPECT_EQ(std::filesystem::file_size(path), 12u);
}

TEST_F(FileUtf8Test, ExistenceInUseAndDelete) {
    const std::string path = file("a.txt");
    EXPECT_FALSE(FileExists(path.c_str()));
    EXPECT_EQ(OpenFileUtf8("r", path.c_str()), nullptr);
    EXPECT_EQ(OpenFileUtf8("", path.c_str()), nullptr);
    std::ofstream(path) << "x";
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(IsFileInUse(path.c_str()));
    EXPECT_FALSE(IsFileInUse(file("none").c_str()));
    DeleteFileUtf8(path.c_str());
    EXPECT_FALSE(FileExists(path.c_str()));
}

TEST_F(FileUtf8Test, MakeDirectoryPathLevelByLevel) {
    const std::string backslashed = m_folder + "\\a\\b";
    // Backslashes separate levels, as slashes do.
    EXPECT_TRUE(MakeDirectoryPath(backslashed.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(file("a/b")));
    // A folder that already exists counts as success.
    EXPECT_TRUE(MakeDirectoryPath(file("a/b").c_str()));
    EXPECT_TRUE(MakeDirectoryPath(file("x//y/z").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(file("x/y/z")));
    EXPECT_FALSE(MakeDirectoryPath(""));
    EXPECT_FALSE(MakeDirectoryPath(nullptr));
    // A plain file in the middle of the path cannot hold a folder, so the call must fail.
    std::ofstream(file("plain")) << "x";
    EXPECT_FALSE(MakeDirectoryPath(file("plain/sub").c_str()));
}

TEST_F(FileUtf8Test, ReadOnlyFolderIsMadeWritable) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "every folder is writable for root";
    }
    const std::string path = file("locked");
    // Mode 0555 has no write bit for anyone, so an owner write bit found afterwards was added by
    // the call.
    ASSERT_EQ(mkdir(path.c_str(), 0555), 0);
    EXPECT_TRUE(MakeDirectoryPath(path.c_str()));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_NE(status.st_mode & S_IWUSR, 0u);
}

TEST_F(FileUtf8Test, DiskFreeBytes) {
    EXPECT_GT(GetDiskFreeBytes(m_folder.c_str()), 0u);
    // Zero doubles as the answer when the space cannot be read.
    EXPECT_EQ(GetDiskFreeBytes(file("none").c_str()), 0u);
    EXPECT_EQ(GetDiskFreeBytes(nullptr), 0u);
}
