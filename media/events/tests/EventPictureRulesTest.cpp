// The rules the event-picture handlers share: slices, safe folder names, picture types, path parts
// and the attribute words.
#include <gtest/gtest.h>

#include <cstdint>

#include "media/events/AttributeWords.h"
#include "media/events/EventPictureRules.h"

namespace {

using namespace Avcore;

// A slice needs a start of 0 or more, a length above 0 and an end no later than the buffer's. The
// two large cases guard the sum: 4 + 0xFFFFFFFF would be 3 in 32 bits and look like a short slice,
// but in 64 bits it stays far beyond 100.
TEST(EventPictureRulesTest, SliceMustLieInsideTheBuffer) {
    struct Case {
        int64_t offset;
        int64_t length;
        int64_t total;
        bool inside;
    };
    const Case cases[] = {
        {0, 10, 10, true},           {5, 5, 10, true},   {5, 6, 10, false},  {10, 1, 10, false},
        {0, 0, 10, false},           {-1, 2, 10, false}, {11, 0, 10, false}, {0x7FFFFFF0, 0x20, 100, false},
        {4, 0xFFFFFFFF, 100, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SliceInside(c.offset, c.length, c.total), c.inside) << c.offset << "+" << c.length;
    }
}

TEST(EventPictureRulesTest, DeviceTextsBecomeOneSafeFolderLevel) {
    EXPECT_EQ(SafeFolderPart("Gate camera_SIM0000108"), "Gate camera_SIM0000108");
    EXPECT_EQ(SafeFolderPart("a/b\\c:d\te"), "a_b_c_d_e");
    // A dot is replaced just at the beginning, which is enough to stop "." and ".." from naming a
    // folder. Later dots stay, so "../x" becomes "_._x".
    EXPECT_EQ(SafeFolderPart(".."), "_.");
    EXPECT_EQ(SafeFolderPart("."), "_");
    EXPECT_EQ(SafeFolderPart(".hidden"), "_hidden");
    EXPECT_EQ(SafeFolderPart(""), "");
    EXPECT_EQ(SafeFolderPart("../x"), "_._x");
    EXPECT_EQ(SafeFolderPart("a.b c"), "a.b c");
}

TEST(EventPictureRulesTest, PictureTypesAndPathParts) {
    EXPECT_EQ(PictureTypeOfPath("/a/b.jpg"), 3);
    EXPECT_EQ(PictureTypeOfPath("/a/b.JPEG"), 3);
    EXPECT_EQ(PictureTypeOfPath("/a/b.BMP"), 1);
    EXPECT_EQ(PictureTypeOfPath("/a/b.png"), 4);
    // Endings in all small or all capital letters are known, while this mixed one gives 0, the
    // answer for no known type.
    EXPECT_EQ(PictureTypeOfPath("/a/b.Jpg"), 0);
    EXPECT_EQ(PictureTypeOfPath("/a/b"), 0);
    EXPECT_EQ(FileNameOf("C:\\pics\\x.jpg"), "x.jpg");
    EXPECT_EQ(FileNameOf("/srv/pages/p/x.jpg"), "x.jpg");
    // Without a separator there is no file name part, so the result is empty and not the text
    // itself.
    EXPECT_EQ(FileNameOf("x.jpg"), "");
    EXPECT_EQ(FileTitleOf("/srv/pages/p/x.y.jpg"), "x.y");
    EXPECT_EQ(FileExtensionOf(nullptr), "");
    // The folder is dropped and the file name alone goes into the URL.
    EXPECT_EQ(HandlerPictureUrl(8080, "/srv/pages/p/FD_1.jpg"), "http://127.0.0.1:8080//FD_1.jpg");
}

TEST(EventPictureRulesTest, AttributeWordsByGroupWithUnknownOutside) {
    EXPECT_EQ(kAttributeWordCount, 178);
    EXPECT_STREQ(AttributeWord(AttributeGroup::FaceFeature, 3), "Rage");
    // An index past the end of its group gives "Unknown" and must not run on into the words of the
    // next group.
    EXPECT_STREQ(AttributeWord(AttributeGroup::FaceFeature, 15), "Unknown");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Race, 3), "White");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Sex, -1), "Unknown");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Province, 0), "Anhui");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Province, 30), "Zhejiang");
    EXPECT_STREQ(AttributeWord(AttributeGroup::GlassesType, 0), "Unknown");
    EXPECT_STREQ(AttributeWord(AttributeGroup::ClassroomAction, 6), "Turn");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Compliance, 0), "Unkown");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Compliance, 9), "CrashHelmet");
    EXPECT_STREQ(AttributeWord(AttributeGroup::Compliance, 10), "Unknown");
    EXPECT_STREQ(AttributeWordAt(152), "Unknown");
    EXPECT_STREQ(AttributeWordAt(161), "Unknown");
}

}  // namespace
