#include "platform/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace
