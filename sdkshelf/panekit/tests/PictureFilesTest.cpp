// The window library's picture files: a JPEG, PNG or BMP whose header claims a huge picture is
// refused before anything of its size is allocated, and one within the bound is read.
#include "sdkshelf/panekit/PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/PictureBound.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "platform/tests/LargestAllocation.h"

namespace {

namespace fs = std::filesystem;

class PictureFilesTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder_.Path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    const platform::RunFolder folder_{"picture-files-test"};
};

TEST_F(PictureFilesTest, PicturesClaimingAHugeSizeAreRefusedBeforeTheirPixelsAreAllocated) {
    for (const char* kind : {"jpeg", "png", "bmp"}) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> claim = PictureTesting::ClaimingPicture(kind);
        ASSERT_FALSE(claim.empty());
        const std::string path = Write(std::string("claims.") + kind, claim);
        platform::Raster picture;
        PictureTesting::LargestAllocation watch;
        EXPECT_FALSE(Panekit::PictureFiles::Read(path, picture));
        EXPECT_LT(watch.Largest(), platform::kLargestPictureBytes);
        EXPECT_TRUE(picture.empty());
    }
}

TEST_F(PictureFilesTest, PicturesWithinTheBoundAreRead) {
    platform::Raster drawn(12, 7);
    for (const bool jpeg : {false, true}) {
        const std::string path = (folder_.Path() / (jpeg ? "small.jpg" : "small.png")).string();
        ASSERT_TRUE(Panekit::PictureFiles::Write(path, drawn, jpeg));
        platform::Raster picture;
        bool wasJpeg = !jpeg;
        ASSERT_TRUE(Panekit::PictureFiles::Read(path, picture, &wasJpeg));
        EXPECT_EQ(wasJpeg, jpeg);
        EXPECT_EQ(picture.width(), 12);
        EXPECT_EQ(picture.height(), 7);
    }
}

}  // namespace
