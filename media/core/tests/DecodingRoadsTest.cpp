// Every road by which an outside picture is decoded, fed the same pictures: a damaged one and a
// progressive JPEG (or a PNG) that claims the largest picture in a few hundred bytes are refused
// before their pixels are allocated, with the live heap hardly grown; a whole progressive picture
// at the bound is decoded within the decode budget beside the picture handed out; a file past the
// picture file bound is refused before it is read.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "interfaces/types/JpegDecodeOutput.h"
#include "media/core/CCXImageOpt.h"
#include "media/core/CxImage.h"
#include "platform/PictureBound.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "platform/tests/GradientJpeg.h"
#include "platform/tests/LargestAllocation.h"
#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/panekit/PictureFiles.h"
#include "sdkshelf/stillpress/StillpressApi.h"
#include "sdkshelf/streamformat/FrameCheck.h"
#include "sdkshelf/streamformat/JpegCodec.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kRefusalGrowth = std::size_t{10} << 20;
constexpr int kBoundSide = 8192;

using PictureTesting::EncodeGradient;

// Where the frame header (SOF0 or SOF2) starts.
std::size_t FrameAt(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            return i;
        }
    }
    return 0;
}

std::size_t ScanDataAt(const Bytes& jpeg) {
    for (std::size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            return i + 2 + (static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
        }
    }
    return 0;
}

// A small progressive picture whose frame header claims the largest picture.
Bytes ClaimingTheBound(bool full444) {
    Bytes jpeg = EncodeGradient(16, 16, true, full444);
    const std::size_t frame = FrameAt(jpeg);
    if (frame == 0) {
        return {};
    }
    jpeg[frame + 5] = kBoundSide >> 8;
    jpeg[frame + 6] = kBoundSide & 0xFF;
    jpeg[frame + 7] = kBoundSide >> 8;
    jpeg[frame + 8] = kBoundSide & 0xFF;
    return jpeg;
}

// A picture whose first data segment stops at a marker halfway: corrupt data to the library.
Bytes StoppingAtAMarker() {
    Bytes jpeg = EncodeGradient(256, 256, false, false);
    const std::size_t data = ScanDataAt(jpeg);
    if (data == 0) {
        return {};
    }
    jpeg.resize(data + (jpeg.size() - data) / 2);
    jpeg.push_back(0xFF);
    jpeg.push_back(0xD9);
    return jpeg;
}

// The first two thirds of a progressive picture.
Bytes CutShort() {
    Bytes jpeg = EncodeGradient(256, 256, true, true);
    jpeg.resize(jpeg.size() * 2 / 3);
    return jpeg;
}

void PutBigEndian(Bytes& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// A small PNG whose header (its first chunk, with a CRC that fits) claims the largest picture.
Bytes PngClaimingTheBound(const std::string& scratch) {
    platform::Raster small(16, 16);
    small.fill(platform::rgb(90, 120, 150));
    if (!small.savePng(scratch)) {
        return {};
    }
    std::ifstream in(scratch, std::ios::binary);
    Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (png.size() < 33) {
        return {};
    }
    PutBigEndian(png, 16, kBoundSide);
    PutBigEndian(png, 20, kBoundSide);
    // PNG chunks carry the standard CRC-32, the stream format's frame check.
    PutBigEndian(png, 29, Streamformat::Crc32(png.data() + 12, 17));
    return png;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The calibration's decoder, the library the media component loads by name.
class StillpressLibrary {
  public:
    StillpressLibrary() {
        const char* out = std::getenv("PP_OUT_DIR");
        const std::string path = std::string(out == nullptr ? "." : out) + "/Sdkshelf/Stillpress.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            return;
        }
        reinterpret_cast<Stillpress::JpegDecInitFn>(dlsym(handle_, "JPEG_Dec_Init"))(0);
        open_ = reinterpret_cast<Stillpress::JpegDecOpenFn>(dlsym(handle_, "JPEG_Dec_Open"));
        decode_ = reinterpret_cast<Stillpress::JpegDecDecodeFn>(dlsym(handle_, "JPEG_Dec_Decode"));
        close_ = reinterpret_cast<Stillpress::JpegDecCloseFn>(dlsym(handle_, "JPEG_Dec_Close"));
    }
    ~StillpressLibrary() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    bool Loaded() const { return open_ != nullptr && decode_ != nullptr && close_ != nullptr; }

    // As the calibration does: the size first (no planes), then the planes of that size. The
    // planes are the picture handed out; `outputBytes` says how large they were.
    bool Decode(const Bytes& jpeg, std::size_t& outputBytes) {
        Stillpress::JpegDecOpenRecord open{};
        Stillpress::JpegDecHandle decoder = open_(&open);
        Stillpress::JpegDecDecodeRecord record{};
        record.input = jpeg.data();
        record.length = static_cast<int32_t>(jpeg.size());
        record.field2 = 1;
        record.field4 = 1;
        Partsdeck::JpegDecodeOutput probe{};
        const int sized = decode_(decoder, &record, &probe);
        bool decoded = false;
        if (sized == Stillpress::kDecodeBuffersTooSmall && probe.width > 0 && probe.height > 0) {
            const std::size_t luma = static_cast<std::size_t>(probe.width) * probe.height;
            const std::size_t chroma = static_cast<std::size_t>(probe.width / 2) * (probe.height / 2);
            std::vector<unsigned char> planes[3] = {std::vector<unsigned char>(luma),
                                                    std::vector<unsigned char>(chroma),
                                                    std::vector<unsigned char>(chroma)};
            outputBytes = luma + 2 * chroma;
            Partsdeck::JpegDecodeOutput out{};
            for (int p = 0; p < 3; ++p) {
                out.planes[p] = planes[p].data();
                out.planeSizes[p] = static_cast<int32_t>(planes[p].size());
            }
            decoded = decode_(decoder, &record, &out) == Stillpress::kDecodeOk;
        }
        close_(decoder);
        return decoded;
    }

  private:
    void* handle_ = nullptr;
    Stillpress::JpegDecOpenFn open_ = nullptr;
    Stillpress::JpegDecDecodeFn decode_ = nullptr;
    Stillpress::JpegDecCloseFn close_ = nullptr;
};

// One road: decodes the bytes (written to `path` first by the test for a file road) and tells how
// large the picture it handed out is.
struct Road {
    const char* name;
    bool fromFile;
    std::function<bool(const Bytes& bytes, const std::string& path, std::size_t& outputBytes)> decode;
};

class DecodingRoadsTest : public ::testing::Test {
  protected:
    std::vector<Road> Roads() {
        return {
            {"stream frames", false,
             [](const Bytes& bytes, const std::string&, std::size_t& output) {
                 Streamformat::Picture picture;
                 const bool decoded = Streamformat::JpegCodec::Decode(bytes.data(), bytes.size(), picture);
                 output = picture.Pixels().size();
                 return decoded;
             }},
            {"event pictures", false,
             [](const Bytes& bytes, const std::string&, std::size_t& output) {
                 CxImage image;
                 const bool decoded =
                     image.Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), CXIMAGE_FORMAT_UNKNOWN);
                 output = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
                 return decoded && image.IsValid();
             }},
            {"picture files", true,
             [](const Bytes&, const std::string& path, std::size_t& output) {
                 platform::Raster picture;
                 const bool decoded = Panekit::PictureFiles::Read(path, picture);
                 output = picture.stride() * static_cast<std::size_t>(picture.height());
                 return decoded;
             }},
            {"radar maps", true,
             [](const Bytes&, const std::string& path, std::size_t& output) {
                 Avcore::CCXImageOpt files(nullptr);
                 CxImage image;
                 const bool decoded = files.DecodeImageFile(&image, path.c_str(), 0);
                 output = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
                 return decoded;
             }},
            {"calibration pictures", false,
             [this](const Bytes& bytes, const std::string&, std::size_t& output) {
                 return stillpress_.Decode(bytes, output);
             }},
        };
    }

    // Runs the road over the picture under a watch of the heap.
    bool Run(const Road& road, const Bytes& bytes, std::size_t& growth, std::size_t& output) {
        const std::string path = (folder_ / "picture.jpg").string();
        if (road.fromFile) {
            WriteFile(path, bytes);
        }
        output = 0;
        PictureTesting::LargestAllocation watch;
        const bool decoded = road.decode(bytes, path, output);
        growth = watch.PeakGrowth();
        return decoded;
    }

    const platform::RunFolder own_{"decoding-roads"};
    const fs::path& folder_ = own_.Path();
    StillpressLibrary stillpress_;
};

TEST_F(DecodingRoadsTest, DamagedPicturesAndSmallClaimsOfTheBoundAreRefusedBeforeTheirPixels) {
    ASSERT_TRUE(stillpress_.Loaded());
    struct Picture {
        const char* name;
        Bytes bytes;
    };
    const Picture pictures[] = {
        {"a data segment stopping at a marker", StoppingAtAMarker()},
        {"a progressive picture cut short", CutShort()},
        {"a progressive 4:2:0 claim of 8192 x 8192", ClaimingTheBound(false)},
        {"a progressive 4:4:4 claim of 8192 x 8192", ClaimingTheBound(true)},
        {"a PNG claim of 8192 x 8192", PngClaimingTheBound((folder_ / "small.png").string())},
    };
    for (const Picture& picture : pictures) {
        ASSERT_GT(picture.bytes.size(), 50u) << picture.name;
        ASSERT_LT(picture.bytes.size(), 100000u) << picture.name;
        for (const Road& road : Roads()) {
            SCOPED_TRACE(std::string(road.name) + ", " + picture.name);
            std::size_t growth = 0;
            std::size_t output = 0;
            EXPECT_FALSE(Run(road, picture.bytes, growth, output));
            EXPECT_LT(growth, kRefusalGrowth);
        }
    }
    EXPECT_LT(ClaimingTheBound(true).size(), 1000u);
}

TEST_F(DecodingRoadsTest, AWholeProgressivePictureAtTheBoundIsDecodedWithinTheBudget) {
    ASSERT_TRUE(stillpress_.Loaded());
    const Bytes whole = EncodeGradient(kBoundSide, kBoundSide, true, true);
    ASSERT_FALSE(whole.empty());
    for (const Road& road : Roads()) {
        SCOPED_TRACE(road.name);
        std::size_t growth = 0;
        std::size_t output = 0;
        EXPECT_TRUE(Run(road, whole, growth, output));
        EXPECT_GT(output, static_cast<std::size_t>(kBoundSide) * kBoundSide);
        EXPECT_LT(growth, platform::kLargestDecodeWorkBytes + output);
    }
}

// A file of the picture bound's size and one byte more, all but its JPEG start a hole.
TEST_F(DecodingRoadsTest, AFilePastThePictureFileBoundIsRefusedBeforeItIsRead) {
    const std::string path = (folder_ / "huge.jpg").string();
    WriteFile(path, EncodeGradient(16, 16, false, false));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(platform::kLargestPictureFileBytes + 1)), 0);
    const std::string bmp = (folder_ / "huge.bmp").string();
    WriteFile(bmp, Bytes{'B', 'M'});
    ASSERT_EQ(::truncate(bmp.c_str(), static_cast<off_t>(platform::kLargestPictureFileBytes + 1)), 0);
    struct FileRoad {
        const char* name;
        std::function<bool()> read;
    };
    const FileRoad roads[] = {
        {"picture files",
         [&] {
             platform::Raster picture;
             return Panekit::PictureFiles::Read(path, picture);
         }},
        {"bitmap files",
         [&] {
             platform::Raster picture;
             return Panekit::PaneBitmap::ReadFile(bmp, picture);
         }},
        {"radar maps",
         [&] {
             Avcore::CCXImageOpt files(nullptr);
             CxImage image;
             return files.DecodeImageFile(&image, path.c_str(), 0);
         }},
        {"pictures loaded by name",
         [&] {
             CxImage image;
             return image.Load(path.c_str(), CXIMAGE_FORMAT_UNKNOWN);
         }},
    };
    for (const FileRoad& road : roads) {
        SCOPED_TRACE(road.name);
        PictureTesting::LargestAllocation watch;
        EXPECT_FALSE(road.read());
        EXPECT_LT(watch.PeakGrowth(), kRefusalGrowth);
    }
}

}  // namespace
