/*
 * Checks that a path's file name and folder come from one cut at whichever separator stands last,
 * that neither part keeps that separator, and that a path without one is all file name and no
 * folder.
 */
#include "adaptor/PathParts.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* path;
    const char* file;
    const char* folder;
};

TEST(PathPartsTest, CutsAtTheLaterOfTheLastBackslashAndSlash) {
    const PathCase cases[] = {
        {"C:\\a\\b.jpg", "b.jpg", "C:\\a"},
        {"/home/u/b.jpg", "b.jpg", "/home/u"},
        {"D:\\rec/x\\a.dav", "a.dav", "D:\\rec/x"},
        {"D:/rec\\a.dav", "a.dav", "D:/rec"},
        {"a.dav", "a.dav", ""},
        {"D:\\rec\\", "", "D:\\rec"},
        {"", "", ""},
    };
    for (const PathCase& each : cases) {
        EXPECT_EQ(Tilebridge::FileNameOfPath(each.path), each.file) << each.path;
        EXPECT_EQ(Tilebridge::FolderOfPath(each.path), each.folder) << each.path;
    }
}

}  // namespace
