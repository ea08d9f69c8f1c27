// A file's extension and stem come from its name alone: dots of its folders (a folder mktemp made,
// "~/.local", "my.project") are no extension.
#include "platform/FileNameParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One path and the answers expected for it. For C:\a.b\c.tar.gz these are the name c.tar.gz, the
// extension .gz with its dot, the path without it C:\a.b\c.tar, and the stem c.tar: only the last
// dot counts.
struct PartsCase {
    const char* path;
    const char* name;
    const char* extension;
    const char* without;
    const char* stem;
};

class FileNamePartsTest : public ::testing::TestWithParam<PartsCase> {};

TEST_P(FileNamePartsTest, ReadsTheNameOnly) {
    const PartsCase& c = GetParam();
    EXPECT_EQ(platform::FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(platform::ExtensionOf(c.path), c.extension) << c.path;
    EXPECT_EQ(platform::WithoutExtension(c.path), c.without) << c.path;
    EXPECT_EQ(platform::StemOf(c.path), c.stem) << c.path;
    const std::string extension = c.extension;
    // The bare extension is derived from the dotted one: ".jpg" gives "jpg", and a lone "." gives
    // empty text. The empty case is kept apart because substr(1) throws on an empty string.
    EXPECT_EQ(platform::BareExtensionOf(c.path), extension.empty() ? "" : extension.substr(1)) << c.path;
}

// Both kinds of slash end a folder. A leading dot starts a name, not an extension, and a path
// ending in a slash has an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNamePartsTest,
    ::testing::Values(PartsCase{"/home/u/tmp.x3Yz/noext", "noext", "", "/home/u/tmp.x3Yz/noext", "noext"},
                      PartsCase{"/home/u/.local/share/pushport/page-files/a", "a", "",
                                "/home/u/.local/share/pushport/page-files/a", "a"},
                      PartsCase{"/home/u/my.project/p.jpg", "p.jpg", ".jpg", "/home/u/my.project/p", "p"},
                      PartsCase{"C:\\a.b\\noext", "noext", "", "C:\\a.b\\noext", "noext"},
                      PartsCase{"C:\\a.b\\c.tar.gz", "c.tar.gz", ".gz", "C:\\a.b\\c.tar", "c.tar"},
                      PartsCase{"a.b/.profile", ".profile", "", "a.b/.profile", ".profile"},
                      PartsCase{"a.b/..", "..", "", "a.b/..", ".."},
                      PartsCase{"a.b/.", ".", "", "a.b/.", "."}, PartsCase{"a.b/", "", "", "a.b/", ""},
                      PartsCase{"name.", "name.", ".", "name", "name"},
                      PartsCase{"x.jpg", "x.jpg", ".jpg", "x", "x"}, PartsCase{"", "", "", "", ""}));

}  // namespace
