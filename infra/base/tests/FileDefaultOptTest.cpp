/*
 * Checks the default file system through the IFileSystem interface, on real files in a temporary
 * folder. Files are prepared or read back with standard streams where the result should not depend
 * on the code under test. The remaining tests cover the translation of mode strings to open flags,
 * the return values of failing calls and the assertions on a bad mode.
 */
#include "infra/base/FileDefaultOpt.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "TempFolder.h"
#include "infra/base/FileSystem.h"

using namespace General::Infra;

namespace {

// Gives an empty string for a file that cannot be opened as well as for an empty one.
std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileDefaultOptTest : public ::testing::Test {
  protected:
    IFileSystem& fs = *defaultFileSystem();
    TempFolder folder;
};

}  // namespace

TEST(FileDefaultOptFlagsTest, ModeLettersGiveOpenFlags) {
    struct Case {
        const char* mode;
        int flags;
    };
    const Case cases[] = {
        {"r", O_RDONLY},
        {"rb", O_RDONLY},
        {"r+", O_RDWR},
        {"w", O_CREAT | O_TRUNC | O_WRONLY},
        {"w+", O_CREAT | O_TRUNC | O_RDWR},
        {"a", O_APPEND | O_CREAT | O_WRONLY},
        {"a+", O_APPEND | O_CREAT | O_RDWR},
        {"we", O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC},
    };
    // The mode is streamed into the message because otherwise a failure would not tell which row
    // it came from.
    for (const auto& c : cases) {
        EXPECT_EQ(FileDefaultOpt::openFlags(c.mode), c.flags) << c.mode;
    }
}

TEST_F(FileDefaultOptTest, WriteEmptiesAppendKeeps) {
    const std::string path = folder.file("a.txt");
    FILE* file = fs.fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs.fputs("hello", file), 1);
    char buffer[8];
    EXPECT_EQ(fs.fread(buffer, 1, 1, file), 0u);  // write-only
    fs.fclose(file);

    file = fs.fopen(path.c_str(), "a+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs.fwrite(" world", 1, 6, file), 6u);
    fs.fflush(file);
    // A stream open for update needs a seek or flush between writing and reading. The seek also
    // moves back to the start, since the append left the position at the end.
    fs.fseek(file, 0, SEEK_SET);
    // fgets keeps one byte for the terminator, so a buffer of 8 takes 7 characters of "hello
    // world".
    EXPECT_NE(fs.fgets(buffer, sizeof(buffer), file), nullptr);
    EXPECT_STREQ(buffer, "hello w");
    fs.fclose(file);
    EXPECT_EQ(contentOf(path), "hello world");

    file = fs.fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fs.fclose(file);
    EXPECT_EQ(contentOf(path), "");
}

TEST_F(FileDefaultOptTest, ReadOnlyAndMissingFiles) {
    const std::string path = folder.file("b.bin");
    // The temporary stream is destroyed at the end of the statement, which writes the data out and
    // closes the file before it is opened again.
    std::ofstream(path) << "xyz";
    FILE* file = fs.fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fs.fputs("no", file), EOF);
    EXPECT_EQ(fs.fseek64(file, 0, SEEK_END), 0);
    EXPECT_EQ(fs.ftell64(file), 3);
    fs.fclose(file);
    EXPECT_EQ(fs.fopen(folder.file("missing").c_str(), "r"), nullptr);
}

TEST_F(FileDefaultOptTest, CloseOnExecMode) {
    FILE* file = fs.fopen(folder.file("c").c_str(), "we");
    ASSERT_NE(file, nullptr);
    // Asks the kernel for the descriptor flag, so the test sees the effect of the letter e and not
    // just the computed flags.
    EXPECT_NE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC, 0);
    fs.fclose(file);
}

TEST_F(FileDefaultOptTest, QuietFailuresAndResults) {
    EXPECT_EQ(fs.remove(folder.file("none").c_str()), -1);
    EXPECT_FALSE(removeFile(folder.file("none").c_str()));
    EXPECT_EQ(fs.mkdir(folder.file("d").c_str()), 0);
    // The folder exists by now, so the same call fails; makeDirectories below accepts an existing
    // path instead.
    EXPECT_EQ(fs.mkdir(folder.file("d").c_str()), -1);
    EXPECT_EQ(fs.rmdir(folder.file("d").c_str()), 0);
    EXPECT_TRUE(accessFile(folder.path().c_str(), 0));
    EXPECT_FALSE(accessFile(folder.file("none").c_str(), 0));
    EXPECT_EQ(fs.control("x", 1, nullptr), -1);
}

TEST_F(FileDefaultOptTest, StatAndVolume) {
    const std::string path = folder.file("s");
    std::ofstream(path) << "12345";
    FileInfo info{};
    ASSERT_EQ(fs.stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.size, 5);
    EXPECT_STREQ(info.name, path.c_str());
    EXPECT_NE(info.writeTime, 0);
    EXPECT_NE(fs.stat(folder.file("none").c_str(), &info), 0);
    uint64_t mine = 0;
    uint64_t total = 0;
    uint64_t free = 0;
    EXPECT_EQ(fs.statfs(folder.path().c_str(), &mine, &total, &free), 0);
    EXPECT_GT(total, 0u);
    EXPECT_LE(mine, free);
    EXPECT_EQ(fs.statfs(folder.file("none").c_str(), &mine, &total, &free), -1);
}

TEST_F(FileDefaultOptTest, MakeDirectoriesCreatesParents) {
    const std::string path = folder.file("x/y/z");
    EXPECT_TRUE(makeDirectories(path.c_str()));
    EXPECT_TRUE(makeDirectories(path.c_str()));
    EXPECT_FALSE(makeDirectories(""));
}

TEST(FileDefaultOptDeathTest, EmptyModeIsACallersError) {
    // This style starts the test program afresh for the child process, instead of going on in a
    // fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, hence the escaped parentheses. An empty mode passes the
    // null check and stops at the length check.
    EXPECT_DEATH(defaultFileSystem()->fopen("/srv/pages/x", ""), "assertion \\(len > 0\\) failed");
    EXPECT_DEATH(defaultFileSystem()->fopen("/srv/pages/x", nullptr), "assertion \\(mode != NULL\\) failed");
}
