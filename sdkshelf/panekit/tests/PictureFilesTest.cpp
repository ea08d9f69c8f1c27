// The window library's picture files: a JPEG, PNG or BMP whose header claims a huge picture is
// refused before anything of its size is allocated, and one within the bound is read.
#include "sdkshelf/panekit/PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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

namespace {

// The cache keeps what a view's last paint drew and a few recent pictures beside, no more: a
// picture no view paints any more goes.
TEST_F(PictureFilesTest, TheCacheKeepsWhatViewsPaintAndAFewRecentPictures) {
    constexpr int kPictures = 12;
    std::vector<std::string> paths;
    for (int i = 0; i < kPictures; ++i) {
        platform::Raster picture(1280, 720);  // 3.5 MiB as read
        picture.fill(platform::rgb(static_cast<uint8_t>(i * 20), 0, 0));
        paths.push_back((folder_.Path() / ("picture-" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(picture.savePng(paths.back()));
    }
    const std::size_t before = Panekit::PictureFiles::LiveBytes();
    // Drawn outside any paint: only the recent ones stay.
    for (const std::string& path : paths) {
        ASSERT_TRUE(Panekit::PictureFiles::Load(path));
    }
    EXPECT_LE(Panekit::PictureFiles::RecentBytes(), Panekit::PictureFiles::kRecentBytes);
    EXPECT_LE(Panekit::PictureFiles::LiveBytes(), before + Panekit::PictureFiles::kRecentBytes);

    // Each of two views paints all of them: they stay while the views show them.
    Panekit::PictureFiles::Kept first;
    Panekit::PictureFiles::Kept second;
    for (Panekit::PictureFiles::Kept* view : {&first, &second}) {
        Panekit::PictureFiles::PaintScope paint(*view);
        for (const std::string& path : paths) {
            ASSERT_TRUE(Panekit::PictureFiles::Load(path));
        }
    }
    const std::size_t picture = std::size_t{1280} * 720 * 4;
    EXPECT_GE(Panekit::PictureFiles::LiveBytes(), before + kPictures * picture);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(kPictures));
    {
        Panekit::PictureFiles::PaintScope paint(first);  // paints nothing now
    }
    EXPECT_GE(Panekit::PictureFiles::LiveBytes(), before + kPictures * picture)
        << "the second still shows them";
    {
        Panekit::PictureFiles::PaintScope paint(second);
        ASSERT_TRUE(Panekit::PictureFiles::Load(paths[0]));
    }
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second.size(), 1u);
    EXPECT_LE(Panekit::PictureFiles::LiveBytes(), before + Panekit::PictureFiles::kRecentBytes + picture);
}

}  // namespace
