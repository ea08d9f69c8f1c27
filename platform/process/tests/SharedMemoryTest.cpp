#include "platform/process/SharedMemory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

}  // namespace
