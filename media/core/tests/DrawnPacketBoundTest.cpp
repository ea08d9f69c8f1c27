// The byte bound of packets drawn over video: what passes, what is dropped, and the line that counts
// the drops, at most one a second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/core/DrawnPacketBound.h"

namespace {

// Counts report lines by words that each one holds, made of the name and the bound given to the
// constructor.
size_t Lines(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("test packets past 100 bytes"); at != std::string::npos;
         at = text.find("test packets past 100 bytes", at + 1)) {
        ++count;
    }
    return count;
}

TEST(DrawnPacketBoundTest, PacketsPastTheBoundAreDroppedAndCountedInOneLineASecond) {
    Avcore::DrawnPacketBound bound("test packets", 100);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(bound.Admit(0));
    EXPECT_TRUE(bound.Admit(100));
    EXPECT_FALSE(bound.Admit(101));
    EXPECT_FALSE(bound.Admit(-1)) << "a negative length is no length";
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(bound.Admit(65536));
    }
    const std::string told = testing::internal::GetCapturedStderr();
    // 101, -1 and a thousand times 65536 make 1002 drops. They fall within one second, so only the
    // first is written and its line still says 1.
    EXPECT_EQ(bound.Dropped(), 1002u);
    EXPECT_EQ(Lines(told), 1u) << told;
    EXPECT_NE(told.find("1 dropped (1 in all)"), std::string::npos) << told;
}

// The text's length is found by looking for its terminator, but not beyond the given end.
TEST(DrawnPacketBoundTest, ATextIsMeasuredNoFurtherThanItsEndOrOnePastTheBound) {
    Avcore::DrawnPacketBound bound("test packets", 100);
    testing::internal::CaptureStderr();
    const std::string at(100, 'x');
    const std::string past(101, 'x');
    EXPECT_TRUE(bound.AdmitText(at.c_str(), nullptr));
    EXPECT_FALSE(bound.AdmitText(past.c_str(), nullptr));
    // Only 50 of the 101 characters count, which is within the bound.
    EXPECT_TRUE(bound.AdmitText(past.c_str(), past.c_str() + 50)) << "the text ends where its end is given";
    // A null text passes and is not counted as a drop.
    EXPECT_TRUE(bound.AdmitText(nullptr, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bound.Dropped(), 1u);
}

}  // namespace
