#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tests/BytesWritten.h"
#include "platform/tests/SmallFolder.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WholeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
    }
    fs::path Target() const { return disk_.Path() / "picture.bmp"; }

    PlatformTesting::SmallFolder disk_{1u << 20};
};

TEST_F(WholeFileTest, WritesTheWholeFileUnderItsNameAndNothingElse) {
    const std::string bytes(300000, 'a');
    ASSERT_TRUE(platform::WriteWholeFile(Target().string(), bytes.data(), bytes.size()));
    EXPECT_EQ(Read(Target()), bytes);
    EXPECT_EQ(disk_.Files().size(), 1u);
}

// Each road of writing into a full folder: the helper's own writes, a library writing through its
// handle, a writer that wrote the temporary by other means. Each answers false, leaves the earlier
// file byte for byte and leaves no temporary.
TEST_F(WholeFileTest, AFullFolderKeepsTheEarlierFileAndLeavesNoTemporary) {
    const std::string first(200000, 'a');
    const std::string second(600000, 'b');
    ASSERT_TRUE(platform::WriteWholeFile(Target().string(), first.data(), first.size()));
    disk_.Fill();
    struct Road {
        const char* name;
        bool (*write)(const std::string& target, const std::string& bytes);
    };
    const Road roads[] = {
        {"own writes",
         [](const std::string& target, const std::string& bytes) {
             return platform::WriteWholeFile(target, bytes.data(), bytes.size());
         }},
        {"small write lost at the close",
         [](const std::string& target, const std::string&) {
             return platform::WriteWholeFile(target, "x", 1);
         }},
        {"through the handle",
         [](const std::string& target, const std::string& bytes) {
             platform::WholeFile file(target);
             if (!file.Open()) {
                 return false;
             }
             std::fwrite(bytes.data(), 1, bytes.size(), file.Handle());
             return file.Commit();
         }},
        {"written by other means",
         [](const std::string& target, const std::string& bytes) {
             platform::WholeFile file(target);
             FILE* other = std::fopen(file.TemporaryPath().c_str(), "wb");
             if (other == nullptr) {
                 return file.CommitWritten(false);
             }
             bool written = std::fwrite(bytes.data(), 1, bytes.size(), other) == bytes.size();
             written = std::fclose(other) == 0 && written;
             return file.CommitWritten(written);
         }},
    };
    for (const Road& road : roads) {
        EXPECT_FALSE(road.write(Target().string(), second)) << road.name;
        EXPECT_EQ(Read(Target()), first) << road.name;
        EXPECT_EQ(disk_.Files().size(), 1u) << road.name;
    }
}

TEST_F(WholeFileTest, AnUncommittedFileLeavesNothing) {
    {
        platform::WholeFile file(Target().string());
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("abc", 3));
    }
    EXPECT_TRUE(disk_.Files().empty());
    EXPECT_FALSE(platform::WriteWholeFile((disk_.Path() / "missing" / "x.bin").string(), "abc", 3));
    EXPECT_FALSE(platform::WriteWholeFile("", "abc", 3));
}

// A file of `size` bytes, the last of which are `tail`.
void WriteLong(const fs::path& path, std::uintmax_t size, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(1u << 20, 'l');
    std::uintmax_t left = size - tail.size();
    while (left > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uintmax_t>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(piece));
        left -= piece;
    }
    out << tail;
}

std::string Tail(const fs::path& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    in.seekg(size - static_cast<std::streamoff>(count));
    std::string tail(count, '\0');
    in.read(tail.data(), static_cast<std::streamsize>(count));
    return tail;
}

// The two roads of an append: the helper's own writes and a writer that opens the path it is given.
using Append = bool (*)(const std::string& target, const std::string& bytes);
struct AppendRoad {
    const char* name;
    Append append;
};
const AppendRoad kAppendRoads[] = {
    {"own writes",
     [](const std::string& target, const std::string& bytes) {
         platform::WholeFile file(target);
         return file.StartFromTargetFor("ab") && file.Open() && file.Write(bytes.data(), bytes.size()) &&
                file.Commit();
     }},
    {"written by other means",
     [](const std::string& target, const std::string& bytes) {
         platform::WholeFile file(target);
         if (!file.StartFromTargetFor("a+")) {
             return false;
         }
         FILE* other = std::fopen(file.TemporaryPath().c_str(), "a+");
         if (other == nullptr) {
             return file.CommitWritten(false);
         }
         bool written = std::fwrite(bytes.data(), 1, bytes.size(), other) == bytes.size();
         written = std::fclose(other) == 0 && written;
         return file.CommitWritten(written);
     }},
};

class WholeFileAppendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!disk_.Mounted()) {
            GTEST_SKIP() << disk_.Why();
        }
    }
    fs::path Target() const { return disk_.Path() / "journal.log"; }

    // Room for the long file and a little more.
    PlatformTesting::SmallFolder disk_{112u << 20};
};

// A few bytes appended to a long file go to the file itself: no copy is written (the bytes the
// process wrote stay far below the file's length) and no other file appears.
TEST_F(WholeFileAppendTest, AnAppendWritesOnlyItsBytes) {
    const std::uintmax_t size = 100u << 20;
    WriteLong(Target(), size, "end");
    for (const AppendRoad& road : kAppendRoads) {
        SCOPED_TRACE(road.name);
        const std::uintmax_t before = fs::file_size(Target());
        const std::uintmax_t written = PlatformTesting::BytesWrittenByProcess();
        ASSERT_TRUE(road.append(Target().string(), "9 bytes.\n"));
        EXPECT_LT(PlatformTesting::BytesWrittenByProcess() - written, 1u << 20) << "no copy of the file";
        EXPECT_EQ(fs::file_size(Target()), before + 9);
        EXPECT_EQ(Tail(Target(), 9), "9 bytes.\n");
        EXPECT_EQ(disk_.Files().size(), 1u);
    }
}

// On a full folder the append fails and the file is cut back to its length: the file ends three bytes
// short of a page, so the first bytes of the append do reach it before the disk refuses the rest.
TEST_F(WholeFileAppendTest, AFullFolderLeavesTheFileAsLongAsBefore) {
    const std::uintmax_t size = (100u << 20) - 3;
    WriteLong(Target(), size, "end");
    disk_.Fill();
    for (const AppendRoad& road : kAppendRoads) {
        SCOPED_TRACE(road.name);
        EXPECT_FALSE(road.append(Target().string(), "9 bytes.\n"));
        EXPECT_EQ(fs::file_size(Target()), size);
        EXPECT_EQ(Tail(Target(), 3), "end");
        EXPECT_EQ(disk_.Files().size(), 1u) << "no temporary";
    }
    // An append to a new name into the full folder leaves no file.
    EXPECT_FALSE(kAppendRoads[0].append((disk_.Path() / "new.log").string(), "abc"));
    EXPECT_EQ(disk_.Files().size(), 1u);
}

// Names up to the longest the file system takes are written, whatever the process number: the
// temporary's name is shortened, at a character's border, and stays unique to its writer.
TEST_F(WholeFileTest, LongNamesAreWrittenAndTheirTemporariesStayApart) {
    const std::string threeByte = "\xE6\x97\xA5";  // one character of three bytes
    std::string characters;
    for (int i = 0; i < 85; ++i) {
        characters += threeByte;
    }
    const std::string names[] = {std::string(250, 'n'), std::string(NAME_MAX, 'm'), characters,
                                 "a" + characters.substr(0, 252)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const fs::path target = disk_.Path() / name;
        ASSERT_TRUE(platform::WriteWholeFile(target.string(), "abc", 3));
        EXPECT_EQ(Read(target), "abc");
        platform::WholeFile first(target.string());
        platform::WholeFile second(target.string());
        ASSERT_TRUE(first.Open());
        ASSERT_TRUE(second.Open());
        EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
        const std::string temporary = fs::path(first.TemporaryPath()).filename().string();
        EXPECT_LE(temporary.size(), static_cast<std::size_t>(NAME_MAX));
        const std::size_t stem = temporary.find('.' + std::to_string(::getpid()) + '-');
        ASSERT_NE(stem, std::string::npos);
        EXPECT_EQ(name.compare(0, stem, temporary, 0, stem), 0) << "the stem is the name's beginning";
        EXPECT_TRUE(stem == name.size() || (static_cast<unsigned char>(name[stem]) & 0xC0) != 0x80)
            << "cut at a character's border";
        ASSERT_TRUE(first.Write("def", 3));
        ASSERT_TRUE(first.Commit());
        EXPECT_EQ(Read(target), "def");
    }
    EXPECT_EQ(disk_.Files().size(), std::size(names)) << "no temporary left";
    EXPECT_FALSE(platform::WriteWholeFile((disk_.Path() / std::string(NAME_MAX + 1, 'x')).string(), "abc", 3))
        << "a name the file system does not take";
    EXPECT_EQ(disk_.Files().size(), std::size(names));
}

}  // namespace
