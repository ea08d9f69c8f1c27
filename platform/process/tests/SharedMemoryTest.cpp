#include "platform/process/SharedMemory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/RunFolder.h"

namespace {

std::string UniqueName(const char* base) {
    return std::string(base) + "-" + std::to_string(::getpid());
}

TEST(SharedMemoryTest, CreateZeroFilledAndSeenByOpen) {
    const std::string name = UniqueName("shm-test");
    bool existed = true;
    auto region = platform::SharedMemory::create(name, 4096, &existed);
    ASSERT_TRUE(region);
    EXPECT_FALSE(existed);
    for (std::size_t i = 0; i < region->size(); ++i) {
        ASSERT_EQ(region->data()[i], 0);
    }
    region->data()[10] = 42;
    auto other = platform::SharedMemory::open(name);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->size(), 4096u);
    EXPECT_EQ(other->data()[10], 42);

    auto again = platform::SharedMemory::create(name, 4096, &existed);
    ASSERT_TRUE(again);
    EXPECT_TRUE(existed);
    EXPECT_EQ(again->data()[10], 42);
}

TEST(SharedMemoryTest, NameGoesWithItsCreator) {
    const std::string name = UniqueName("shm-gone");
    {
        auto region = platform::SharedMemory::create(name, 128);
        ASSERT_TRUE(region);
    }
    EXPECT_FALSE(platform::SharedMemory::open(name));
    EXPECT_FALSE(platform::SharedMemory::open(""));
}

// Names that differ only where one has '/' and the other '_' are two regions.
TEST(SharedMemoryTest, ASlashAndAnUnderscoreNameDifferentRegions) {
    const std::string slashed = UniqueName("shm/pair");
    const std::string underscored = UniqueName("shm_pair");
    auto first = platform::SharedMemory::create(slashed, 64);
    ASSERT_TRUE(first);
    bool existed = true;
    auto second = platform::SharedMemory::create(underscored, 64, &existed);
    ASSERT_TRUE(second);
    EXPECT_FALSE(existed);
    first->data()[0] = 1;
    second->data()[0] = 2;
    EXPECT_EQ(platform::SharedMemory::open(slashed)->data()[0], 1);
    EXPECT_EQ(platform::SharedMemory::open(underscored)->data()[0], 2);
}

// A name whose escaped form passes the limit of a file name is neither made nor opened, though the
// name itself is short enough.
TEST(SharedMemoryTest, ANameLongerThanAFileNameOnceEscapedIsRefused) {
    const std::string name = UniqueName("shm-long") + std::string(100, '/');
    ASSERT_LT(name.size(), 255u);
    EXPECT_FALSE(platform::SharedMemory::create(name, 64));
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_FALSE(platform::SharedMemory::open(name));
    EXPECT_TRUE(platform::SharedMemory::create(UniqueName("shm-short") + std::string(20, '/'), 64));
}

// Sets PP_NAMED_OBJECTS_DIR for one scope and puts back what was there.
class ObjectFolder {
  public:
    explicit ObjectFolder(const std::string& folder) {
        if (const char* was = std::getenv(kVariable)) {
            was_ = was;
        }
        ::setenv(kVariable, folder.c_str(), 1);
    }
    ~ObjectFolder() {
        if (was_) {
            ::setenv(kVariable, was_->c_str(), 1);
        } else {
            ::unsetenv(kVariable);
        }
    }

  private:
    static constexpr const char* kVariable = "PP_NAMED_OBJECTS_DIR";
    std::optional<std::string> was_;
};

// Two test trees run the same helper program over one channel name at once: each must keep to its
// own region, or one tree's close takes the region from under the other's program.
TEST(SharedMemoryTest, ANameInOneObjectFolderIsNotSeenFromAnother) {
    const std::string name = UniqueName("shm-folders");
    // Each tree's object folder is named, never made: the regions' names come from its text.
    const platform::RunFolder trees("shm-trees");
    std::unique_ptr<platform::SharedMemory> first;
    {
        ObjectFolder folder(trees.File("tree-one/objects"));
        first = platform::SharedMemory::create(name, 256);
        ASSERT_TRUE(first);
        first->data()[0] = 1;
    }
    ObjectFolder folder(trees.File("tree-two/objects"));
    EXPECT_FALSE(platform::SharedMemory::open(name));
    bool existed = true;
    auto second = platform::SharedMemory::create(name, 256, &existed);
    ASSERT_TRUE(second);
    EXPECT_FALSE(existed);
    EXPECT_EQ(second->data()[0], 0);
    first.reset();  // removes its own name, made in the first folder, not the second's
    EXPECT_TRUE(platform::SharedMemory::open(name));
}

}  // namespace
