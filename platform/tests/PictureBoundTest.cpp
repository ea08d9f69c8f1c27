// The picture bound, and the PNG reader held to it: a header that claims a huge picture is refused
// before anything of its size is allocated.
#include "platform/PictureBound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "platform/tests/LargestAllocation.h"

namespace {

namespace fs = std::filesystem;

// The bounds are inclusive: a side may be 16384, and the area may be 8192 x 8192 = 67108864
// pixels. 16384 x 4096 has just that area and fits, one more row does not, and 16385 x 1 fails on
// its side alone. A zero side is refused too.
TEST(PictureBoundTest, SidesAndPixelCountAreBounded) {
    struct Case {
        std::uint64_t width;
        std::uint64_t height;
        bool fits;
    };
    const Case cases[] = {
        {1, 1, true},          {7680, 4320, true},  {8192, 8192, true},     {16384, 4096, true},
        {16384, 4097, false},  {16385, 1, false},   {0, 10, false},         {10, 0, false},
        {64779, 22019, false}, {8192, 8193, false}, {UINT64_MAX, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PictureSizeFits(c.width, c.height), c.fits) << c.width << " x " << c.height;
    }
}

// Backs the next test: a watch that missed allocations would let its upper limit pass without
// measuring anything.
TEST(PictureBoundTest, TheWatchSeesAnAllocation) {
    PictureTesting::LargestAllocation watch;
    // Volatile keeps the compiler from dropping a malloc and free pair whose memory is not used.
    void* volatile memory = std::malloc(3 << 20);
    std::free(memory);
    EXPECT_GE(watch.Largest(), std::size_t{3} << 20);
}

TEST(PictureBoundTest, APngClaimingAHugePictureIsRefusedBeforeItsPixelsAreAllocated) {
    const platform::RunFolder own("picture-bound-test");
    const fs::path& folder = own.Path();
    const std::vector<uint8_t> claim = PictureTesting::ClaimingPicture("png");
    // The signature, the IHDR chunk's length and type, and the two sides fill a PNG's first 24
    // bytes, so a shorter claim could not state its size.
    ASSERT_GT(claim.size(), 24u);
    const fs::path path = folder / "claims.png";
    // The stream is a temporary, so the file is flushed and closed before it is read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(claim.data()), static_cast<std::streamsize>(claim.size()));
    platform::Raster picture;
    {
        PictureTesting::LargestAllocation watch;
        EXPECT_FALSE(platform::Raster::loadPng(path.string(), picture));
        EXPECT_LT(watch.Largest(), platform::kLargestPictureBytes);
    }
    EXPECT_TRUE(picture.empty());

    // A picture within the bound still loads.
    platform::Raster small(5, 3);
    ASSERT_TRUE(small.savePng((folder / "small.png").string()));
    EXPECT_TRUE(platform::Raster::loadPng((folder / "small.png").string(), picture));
    EXPECT_EQ(picture.width(), 5);
}

}  // namespace
