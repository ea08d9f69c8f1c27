/*
 * Checks the path helpers with both separators, on writable copies because they take a mutable
 * buffer.
 */
#include "media/core/utils/PathParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nameOf(std::string path) {
    // The result is copied into the returned string before path, which it points into, is
    // destroyed.
    return GetFileNamePart(path.data());
}
std::string extensionOf(std::string path) {
    return GetFileExtensionPart(path.data());
}

}  // namespace

TEST(PathPartsTest, FileNameAndExtension) {
    EXPECT_EQ(nameOf("C:\\pics\\a.jpg"), "a.jpg");
    EXPECT_EQ(nameOf("/pics/b.png"), "b.png");
    EXPECT_EQ(nameOf("plain"), "plain");
    EXPECT_EQ(GetFileNamePart(nullptr), nullptr);
    // The dot belongs to the folder "b.c", so "d" has no extension and comes back whole.
    EXPECT_EQ(extensionOf("a/b.c/d"), "d");
    EXPECT_EQ(extensionOf("x.tar.gz"), ".gz");
    EXPECT_EQ(extensionOf("dir\\file.txt"), ".txt");
}

TEST(PathPartsTest, SplitInPlace) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"/x/y/", "/x", "y"},
        {"a/b\\c", "a/b", "c"},
        {"name", "name", "name"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.path;
        const std::string name = SplitPathInPlace(buffer.data());
        EXPECT_EQ(name, c.name) << c.path;
        // The comparison stops at the terminator written by the split, so it sees only the folder.
        EXPECT_STREQ(buffer.c_str(), c.folder) << c.path;
    }
}
