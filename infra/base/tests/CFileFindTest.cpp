/*
 * Checks file searches by pattern against real files. Tests that need files create them in a
 * temporary folder, start a search with findFile and step on with findNextFile until it returns
 * false. The last test also calls the file system layer directly with patterns that cannot match.
 */
#include "infra/base/CFileFind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "TempFolder.h"
#include "infra/base/FileSystem.h"

using namespace General::Infra;

TEST(CFileFindTest, FindsEveryMatchWithItsFolder) {
    TempFolder folder;
    std::ofstream(folder.file("a.log")) << "123";
    std::ofstream(folder.file("b.log")) << "1";
    std::ofstream(folder.file("c.txt")) << "1";
    // A folder whose name fits the pattern is a match as well, so the search must return it beside
    // the files.
    std::filesystem::create_directory(folder.file("d.log"));

    CFileFind finder;
    // A set is used because the order in which a folder lists its entries is not fixed.
    std::set<std::string> paths;
    for (bool found = finder.findFile((folder.path() + "/*.log").c_str()); found;
         found = finder.findNextFile()) {
        paths.insert(finder.getFilePath());
        if (finder.getFileName() == "a.log") {
            EXPECT_EQ(finder.getLength(), 3u);
            EXPECT_TRUE(finder.isNormal());
        }
        if (finder.getFileName() == "d.log") {
            EXPECT_TRUE(finder.isDirectory());
        }
    }
    EXPECT_EQ(paths,
              (std::set<std::string>{folder.file("a.log"), folder.file("b.log"), folder.file("d.log")}));
}

TEST(CFileFindTest, BackslashFolderAndAttributes) {
    TempFolder folder;
    std::ofstream(folder.file(".hidden")) << "1";
    std::ofstream(folder.file("ro")) << "1";
    std::filesystem::permissions(folder.file("ro"), std::filesystem::perms::owner_read);
    CFileFind finder;
    const std::string pattern = folder.path() + "\\ro";
    ASSERT_TRUE(finder.findFile(pattern.c_str()));
    // The folder part comes back as it was given, with the backslash kept.
    EXPECT_EQ(finder.getFilePath(), folder.path() + "\\ro");
    EXPECT_TRUE(finder.isReadOnly());
    EXPECT_FALSE(finder.findNextFile());
    // The same finder starts a second search here without a call to close.
    ASSERT_TRUE(finder.findFile((folder.path() + "/.h*").c_str()));
    EXPECT_TRUE(finder.isHidden());
}

TEST(CFileFindTest, PatternWithoutFolderGivesTheBareName) {
    TempFolder folder;
    std::ofstream(folder.file("only.log")) << "1";
    // The current folder belongs to the whole process, so it is saved here and put back for the
    // tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    CFileFind finder;
    EXPECT_TRUE(finder.findFile("*.log"));
    EXPECT_EQ(finder.getFilePath(), "only.log");
    finder.close();
    std::filesystem::current_path(previous);
}

TEST(CFileFindTest, NothingFoundAndEmptyPattern) {
    TempFolder folder;
    CFileFind finder;
    EXPECT_FALSE(finder.findFile((folder.path() + "/*.none").c_str()));
    // After a failed search there is nothing to continue, so the next step fails too.
    EXPECT_FALSE(finder.findNextFile());
    EXPECT_FALSE(finder.findFile(""));
    FileInfo info{};
    EXPECT_EQ(defaultFileSystem()->findfirst("", &info), -1);
    EXPECT_EQ(defaultFileSystem()->findfirst(nullptr, &info), -1);
}
