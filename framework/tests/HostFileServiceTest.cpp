/*
 * Runs a file service built on stdio FILE pointers against real files in a folder of the test's
 * own. The fixture's WriteSample makes its files through the same service, so a fault in open,
 * write or close shows up in the tests that use it as well. Failure is reported as nullptr by
 * OpenFile, as false by CreateDirectoryPath, as 0 by WriteFile and as -1 by the other calls tested
 * here.
 */
#include "framework/HostFileService.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

class HostFileServiceTest : public ::testing::Test {
  protected:
    // Uses EXPECT because ASSERT cannot return from a function that gives back a value. The result
    // is the full path, for calls that take no separate folder.
    std::string WriteSample(const char* name, const std::string& content) {
        FILE* file = service.OpenFile(root.c_str(), name, "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(service.WriteFile(file, content.data(), 1, static_cast<int>(content.size())),
                  static_cast<int>(content.size()));
        EXPECT_EQ(service.CloseFile(file), 0);
        return root + "/" + name;
    }

    // Must stay declared before root, which is initialised from its path.
    const platform::RunFolder own_{"fw-files"};
    const std::string root = own_.Path().string();
    Foundation::HostFileService service;
};

TEST_F(HostFileServiceTest, CreateDirectoryPathMakesTwoLevelsWithEitherSeparator) {
    // Neither level exists yet, so one call has to make both.
    const std::string backslashed = root + "\\one\\two";
    EXPECT_TRUE(service.CreateDirectoryPath(backslashed.c_str()));
    EXPECT_TRUE(fs::is_directory(root + "/one/two"));
    EXPECT_TRUE(service.CreateDirectoryPath((root + "/one/two/").c_str()));  // exists: true
    EXPECT_FALSE(service.CreateDirectoryPath(""));
    EXPECT_FALSE(service.CreateDirectoryPath(nullptr));
}

TEST_F(HostFileServiceTest, CreateDirectoryPathFailsBelowAFile) {
    const std::string file = WriteSample("plain", "x");
    EXPECT_FALSE(service.CreateDirectoryPath((file + "/below").c_str()));
}

TEST_F(HostFileServiceTest, CreateDirectoryPathMakesReadOnlyFolderWritable) {
    // Root passes the access check whatever the mode bits say, so the test would prove nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    const std::string folder = root + "/locked";
    // Mode 0500 lets the owner read and enter the folder but not write to it.
    ASSERT_EQ(::mkdir(folder.c_str(), 0500), 0);
    EXPECT_TRUE(service.CreateDirectoryPath(folder.c_str()));
    EXPECT_EQ(::access(folder.c_str(), W_OK), 0);
}

TEST_F(HostFileServiceTest, OpenFileModes) {
    EXPECT_EQ(service.OpenFile(root.c_str(), "missing", "rb"), nullptr);  // "r" does not create
    WriteSample("data", "hello");
    FILE* append = service.OpenFile(root.c_str(), "data", "ab");
    ASSERT_NE(append, nullptr);
    service.WriteFile(append, " world", 1, 6);
    service.CloseFile(append);
    FILE* read = service.OpenFile((root + "\\").c_str(), "data", "rb");
    ASSERT_NE(read, nullptr);
    char buffer[32] = {};
    // Appending keeps the old content: 5 bytes of "hello" and 6 of " world" give 11. The zeroed
    // buffer supplies the end of text for the comparison below.
    EXPECT_EQ(service.ReadAt(read, 0, buffer, sizeof(buffer)), 11);
    EXPECT_STREQ(buffer, "hello world");
    EXPECT_EQ(service.WriteFile(read, "x", 1, 1), 0);  // read only
    service.CloseFile(read);
    FILE* truncate = service.OpenFile(root.c_str(), "data", "w+b");
    ASSERT_NE(truncate, nullptr);
    // The size is 0 before anything is written, because "w+b" empties the file on opening.
    EXPECT_EQ(service.GetFileSize(truncate), 0);
    service.CloseFile(truncate);
    EXPECT_EQ(service.OpenFile(root.c_str(), "data", "q"), nullptr);
    EXPECT_EQ(service.OpenFile(root.c_str(), "data", nullptr), nullptr);
}

TEST_F(HostFileServiceTest, OpenFileWithEmptyFolderUsesTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    FILE* file = service.OpenFile("", "bare.txt", "w");
    // The working folder belongs to the whole process, so it is put back before the ASSERT, which
    // could leave the test early.
    fs::current_path(previous);
    ASSERT_NE(file, nullptr);
    service.CloseFile(file);
    EXPECT_TRUE(fs::exists(root + "/bare.txt"));
}

TEST_F(HostFileServiceTest, ReadAtOffsetsAndFailures) {
    WriteSample("digits", "0123456789");
    FILE* file = service.OpenFile(root.c_str(), "digits", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4] = {};
    // The file has 10 bytes, so 4 asked for at offset 7 yield the 3 that remain.
    EXPECT_EQ(service.ReadAt(file, 7, buffer, 4), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(service.ReadAt(file, -1, buffer, 4), -1);
    EXPECT_EQ(service.ReadAt(nullptr, 0, buffer, 4), -1);
    service.CloseFile(file);
}

TEST_F(HostFileServiceTest, GetFileSizeLeavesPositionAtStart) {
    WriteSample("sized", "abcdef");
    FILE* file = service.OpenFile(root.c_str(), "sized", "rb");
    ASSERT_NE(file, nullptr);
    // Moves away from the start first, so that the position 0 found below must come from
    // GetFileSize.
    std::fseek(file, 4, SEEK_SET);
    EXPECT_EQ(service.GetFileSize(file), 6);
    EXPECT_EQ(std::ftell(file), 0);
    EXPECT_EQ(std::fgetc(file), 'a');
    EXPECT_EQ(service.GetFileSize(nullptr), -1);
    service.CloseFile(file);
}

TEST_F(HostFileServiceTest, DeleteFile) {
    const std::string path = WriteSample("gone", "x");
    EXPECT_EQ(service.DeleteFile(path.c_str()), 0);
    EXPECT_FALSE(fs::exists(path));
    // The file is already gone, so a second delete counts as a failure.
    EXPECT_EQ(service.DeleteFile(path.c_str()), -1);
    EXPECT_EQ(service.DeleteFile(""), -1);
    EXPECT_EQ(service.DeleteFile(nullptr), -1);
    EXPECT_EQ(service.CloseFile(nullptr), -1);
}

}  // namespace
