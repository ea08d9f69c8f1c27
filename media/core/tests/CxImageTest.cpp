// The picture operations the map editors rely on: the type a picture was decoded from, a cut into a
// second picture, resampling, and saving a file.
#include "media/core/CxImage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

// Paints the left half red (200, 0, 0) and the right half blue (0, 0, 200), so red plus blue is
// 200 at every pixel. The tests below lean on that sum and on the split at width / 2.
CxImage Checker(int width, int height) {
    CxImage image;
    image.Create(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            image.SetPixel(x, y, left ? 200 : 0, 0, left ? 0 : 200);
        }
    }
    return image;
}

class CxImageTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return (folder_ / name).string(); }
    // Must stay declared before folder_, which binds to the path this object holds; members are
    // initialised in declaration order.
    const platform::RunFolder own_{"cximage"};
    const fs::path& folder_ = own_.Path();
};

TEST_F(CxImageTest, ALoadedPictureKnowsItsType) {
    struct Case {
        const char* name;
        uint32_t type;
    };
    const CxImage picture = Checker(32, 18);
    for (const Case& c : {Case{"a.bmp", CXIMAGE_FORMAT_BMP}, Case{"a.jpg", CXIMAGE_FORMAT_JPG},
                          Case{"a.png", CXIMAGE_FORMAT_PNG}}) {
        ASSERT_TRUE(picture.Save(Path(c.name).c_str(), c.type)) << c.name;
        CxImage back;
        // No type is passed in, so the one checked next has to be worked out by the load itself.
        ASSERT_TRUE(back.Load(Path(c.name).c_str(), CXIMAGE_FORMAT_UNKNOWN)) << c.name;
        EXPECT_EQ(back.GetType(), c.type) << c.name;
        EXPECT_EQ(back.GetWidth(), 32);
        EXPECT_EQ(back.GetHeight(), 18);
    }
    EXPECT_EQ(picture.GetType(), static_cast<uint32_t>(CXIMAGE_FORMAT_UNKNOWN));  // made here
}

TEST_F(CxImageTest, ResamplingScalesToTheSizeAndKeepsTheHalves) {
    const CxImage picture = Checker(1280, 720);
    for (int mode : {0, 1}) {
        CxImage scaled;
        ASSERT_TRUE(picture.Resample(1920, 1080, mode, &scaled)) << mode;
        EXPECT_EQ(scaled.GetWidth(), 1920);
        EXPECT_EQ(scaled.GetHeight(), 1080);
        uint8_t r = 0, g = 0, b = 0;
        scaled.GetPixel(10, 10, r, g, b);
        EXPECT_EQ(r, 200);
        scaled.GetPixel(1910, 1070, r, g, b);
        EXPECT_EQ(b, 200);
        // The split at column 640 scales by 1.5 to column 960, so 959 is the last column left of
        // it. Any blend of the two colours still sums to 200, and the tolerance of 2 leaves room
        // for rounding.
        scaled.GetPixel(959, 540, r, g, b);  // the seam: between the two colours at most
        EXPECT_NEAR(r + b, 200, 2) << mode;
    }
    CxImage untouched = Checker(4, 4);
    // A refused call must leave its destination as it was, here still 4 wide.
    EXPECT_FALSE(picture.Resample(0, 1080, 1, &untouched));
    EXPECT_FALSE(CxImage().Resample(10, 10, 1, &untouched));
    EXPECT_EQ(untouched.GetWidth(), 4);
}

TEST_F(CxImageTest, ACutGoesIntoASecondPicture) {
    const CxImage picture = Checker(100, 50);
    CxImage cut;
    // The arguments are left, top, right and bottom, with the far edges excluded: 90 - 60 and 40 -
    // 10 give 30 x 30. The cut's first pixel is source column 60, past the split at 50, hence
    // blue.
    ASSERT_TRUE(picture.Crop(60, 10, 90, 40, &cut));
    EXPECT_EQ(cut.GetWidth(), 30);
    EXPECT_EQ(cut.GetHeight(), 30);
    EXPECT_EQ(picture.GetWidth(), 100);
    uint8_t r = 0, g = 0, b = 0;
    cut.GetPixel(0, 0, r, g, b);
    EXPECT_EQ(b, 200);
    EXPECT_FALSE(picture.Crop(200, 0, 300, 10, &cut));
    EXPECT_EQ(cut.GetWidth(), 30);
}

TEST_F(CxImageTest, ASaveThatCannotWriteFails) {
    const CxImage picture = Checker(8, 8);
    // A folder already holding the name makes the file impossible to open for writing, whatever
    // the user's permissions.
    fs::create_directories(folder_ / "taken.jpg");
    EXPECT_FALSE(picture.Save(Path("taken.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    EXPECT_FALSE(picture.Save(Path("no-folder/a.jpg").c_str(), CXIMAGE_FORMAT_JPG));
    EXPECT_FALSE(picture.Save(Path("a.gif").c_str(), 7));
    EXPECT_FALSE(fs::exists(folder_ / "a.gif"));
    EXPECT_FALSE(CxImage().Save(Path("empty.jpg").c_str(), CXIMAGE_FORMAT_JPG));
}

}  // namespace
