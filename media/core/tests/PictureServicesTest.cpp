// Base64 file access of the page, CxImage files through ICXImageSet and JPEG decoding through
// IJpegDecSet and the Stillpress stand-in.
#include <sys/stat.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/core/CxImage.h"
#include "media/core/tests/MediaHost.h"
#include "platform/PictureBound.h"
#include "platform/tests/LargestAllocation.h"

namespace {

using MediaTesting::MediaHost;

// Exercises base64 file access and picture decoding over files in a temporary folder. A test calls
// a page method through Result with JSON parameters, or uses cxImage_, jpegDec_ or CxImage
// directly, then compares the answer with the bytes on disk or with known pixels. Gradient makes
// the source pictures; for the limit tests they are encoded in memory and their header bytes are
// changed before decoding. SetUp permits the folder before a test body runs, since the page
// methods refuse paths outside the permitted folders.
class PictureServicesTest : public MediaHost {
  protected:
    void SetUp() override {
        MediaHost::SetUp();
        StartUp();
        PermitTempDir();
    }

    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = tempDir_ + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement: the
        // content is on disk before a caller passes the path on. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A limit of 0 keeps the limit in force, at first 307200 bytes; a refused read shows as an
    // empty string.
    Json::Value Read(const std::string& path, int limit) {
        Json::Value params;
        params["path"] = path;
        params["nmaxlen"] = limit;
        return Result("ReadBase64Data", params);
    }
    Json::Value Write(const std::string& path, const std::string& data, const std::string& mode) {
        Json::Value params;
        params["path"] = path;
        params["data"] = data;
        params["mode"] = mode;
        return Result("WriteBase64Data", params);
    }
    // A picture with a gradient, so decoders have something to get wrong.
    static CxImage Gradient(int width, int height) {
        CxImage image;
        image.Create(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Red and green wrap at 256, so the ramp repeats after 32 pixels; blue stays 128.
                // Pixel (6, 4) gets 6 * 8 = 48 red and 4 * 8 = 32 green, the values
                // PictureFilesThroughTheSet looks for.
                image.SetPixel(x, y, static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), 128);
            }
        }
        return image;
    }
};

TEST_F(PictureServicesTest, OneMebibyteRoundTrip) {
    std::string content(1 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : content) {
        c = static_cast<char>(random());
    }
    const std::string source = WriteBytes("source.bin", content);
    // Larger than the default limit: the page gives its own.
    const Json::Value text = Read(source, 2 << 20);
    ASSERT_TRUE(text.isString());
    // Base64 turns each started group of 3 bytes into 4 characters: (1048576 + 2) / 3 = 349526
    // groups, so 1398104 characters.
    EXPECT_EQ(text.asString().size(), (content.size() + 2) / 3 * 4);
    const std::string copy = tempDir_ + "/copy.bin";
    EXPECT_TRUE(Write(copy, text.asString(), "").asBool());
    EXPECT_EQ(ReadAll(copy), content);
}

TEST_F(PictureServicesTest, SizeLimits) {
    // The limit counts the bytes of the file, not the characters of the answer: 307200 bytes pass
    // although their text has 409600 characters, and one byte more is refused.
    const std::string exact = WriteBytes("exact.bin", std::string(307200, 'a'));
    const std::string over = WriteBytes("over.bin", std::string(307201, 'a'));
    EXPECT_FALSE(Read(exact, 0).asString().empty());
    EXPECT_EQ(Read(over, 0).asString(), "");
    // A given limit stays for later calls, also those with 0.
    const std::string small = WriteBytes("small.bin", std::string(1001, 'a'));
    EXPECT_EQ(Read(small, 1000).asString(), "");
    EXPECT_EQ(Read(small, 0).asString(), "");
    // Exactly 1000 bytes still pass under the kept limit, giving (1000 + 2) / 3 * 4 = 1336
    // characters; with the refusal of 1001 above, this shows that the limit is inclusive.
    EXPECT_EQ(Read(WriteBytes("k.bin", std::string(1000, 'a')), 0).asString().size(), 1336u);
    Json::Value ex;
    ex["path"] = over;
    EXPECT_FALSE(Result("ReadBase64DataEx", ex).asString().empty());  // no limit
    EXPECT_EQ(Read(std::string(261, 'p'), 0).asString(), "");
    EXPECT_EQ(Read(WriteBytes("empty.bin", ""), 0).asString(), "");

    EXPECT_FALSE(Write(tempDir_ + "/big.bin", std::string(10485761, 'A'), "wb").asBool());
    EXPECT_FALSE(Write(tempDir_ + "/m.bin", "QQ==", "wbxyz").asBool());
    EXPECT_FALSE(Write(tempDir_ + "/m.bin", "", "wb").asBool());
}

TEST_F(PictureServicesTest, AppendMode) {
    const std::string path = WriteBytes("log.bin", "ab");
    EXPECT_TRUE(Write(path, "Y2Q=", "ab").asBool());  // "cd"
    EXPECT_EQ(ReadAll(path), "abcd");
    EXPECT_TRUE(Write(path, "ZWZn", "wb").asBool());
    EXPECT_EQ(ReadAll(path), "efg");
}

// Data that is not base64 throughout is refused whole: the file keeps what it held.
TEST_F(PictureServicesTest, DataThatIsNotBase64ThroughoutIsRefused) {
    struct Case {
        const char* data;
        bool written;
    };
    // Padding may be left out but, when given, must complete the group of four: IQ and IQ== both
    // give one byte, while IQ= and IQ=== are refused. Five characters, as in bmV3b, leave one
    // over, whose 6 bits cannot make a byte. Line breaks, spaces and anything after padding are
    // refused too.
    const Case cases[] = {
        {"bm!V3", false}, {"ZWZn\naGlq", false}, {"bmV3 ", false}, {"=bmV3", false},
        {"bm=V3", false}, {"bmV3=", false},      {"IQ===", false}, {"I===", false},
        {"bmV3b", false}, {"IQ=", false},        {"bmV3", true},   {"IQ==", true},
        {"IUE=", true},   {"IQ", true},          {"IUE", true},    {"a+/9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Written anew for each case, so bytes from an accepted case cannot pass for the kept
        // content of a refused one.
        const std::string path = WriteBytes("kept.bin", "kept");
        EXPECT_EQ(Write(path, c.data, "wb").asBool(), c.written);
        if (!c.written) {
            EXPECT_EQ(ReadAll(path), "kept");
        }
    }
}

// A write answers whether the bytes are in the file: a read mode and data with nothing to decode are
// refused, and the file keeps what it held.
TEST_F(PictureServicesTest, AWriteThatWouldWriteNothingIsRefused) {
    const std::string path = WriteBytes("kept.bin", "kept");
    for (const char* mode : {"r", "rb", "r+", "x"}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(Write(path, "bmV3", mode).asBool());
        EXPECT_EQ(ReadAll(path), "kept");
    }
    EXPECT_FALSE(Write(path, "!!!!", "wb").asBool());
    EXPECT_FALSE(Write(path, "!!!!", "").asBool());
    EXPECT_EQ(ReadAll(path), "kept");
    for (const char* mode : {"w", "wb", "w+", "wb+", "w+b"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(Write(path, "bmV3", mode).asBool());
        EXPECT_EQ(ReadAll(path), "new");
    }
    // Follows on from the loop above, which left "new" in the file: five modes add one exclamation
    // mark each, so a mode that truncated or wrote nothing would show in the final text.
    for (const char* mode : {"a", "ab", "a+", "ab+", "a+b"}) {
        SCOPED_TRACE(mode);
        EXPECT_TRUE(Write(path, "IQ==", mode).asBool());
    }
    EXPECT_EQ(ReadAll(path), "new!!!!!");
}

// Only files inside the folders a page may use are read or written.
TEST_F(PictureServicesTest, FilesOutsideThePageFoldersAreRefused) {
    const std::string inside = tempDir_ + "/inside";
    ASSERT_EQ(::mkdir(inside.c_str(), 0700), 0);
    // While this object lives, only `inside` is permitted, so tempDir_ itself, permitted in SetUp,
    // now counts as outside. WriteBytes goes straight to the file system and is not bound by this.
    FoundationTesting::ScopedPageFileFolders folders(tempDir_ + "/narrow.json", {inside});
    const std::string outside = WriteBytes("outside.bin", "kept");
    // The second path starts with the permitted folder but leaves it through "..", so a comparison
    // of leading text alone would let it through.
    for (const std::string& path : {outside, inside + "/../outside.bin", std::string("/etc/passwd")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Read(path, 0).asString(), "");
        Json::Value ex;
        ex["path"] = path;
        EXPECT_EQ(Result("ReadBase64DataEx", ex).asString(), "");
        EXPECT_FALSE(Write(path, "bmV3", "ab").asBool());
    }
    EXPECT_EQ(ReadAll(outside), "kept");
    EXPECT_FALSE(Write(inside + "/../made.bin", "bmV3", "wb").asBool());
    // A refused write must not even create the file. The same name directly under `inside` then
    // works, which shows that the folder and not the data was the reason.
    EXPECT_FALSE(std::ifstream(tempDir_ + "/made.bin").good());
    EXPECT_TRUE(Write(inside + "/made.bin", "bmV3", "wb").asBool());
    EXPECT_EQ(Read(inside + "/made.bin", 0).asString(), "bmV3");
}

TEST_F(PictureServicesTest, PictureFilesThroughTheSet) {
    CxImage image = Gradient(7, 5);
    for (int type : {CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_PNG, CXIMAGE_FORMAT_JPG}) {
        SCOPED_TRACE(type);
        const std::string path = tempDir_ + "/picture." + std::to_string(type);
        ASSERT_TRUE(cxImage_->EncodeImageFile(&image, path.c_str(), type));
        CxImage back;
        ASSERT_TRUE(cxImage_->DecodeImageFile(&back, path.c_str(), type));
        EXPECT_EQ(back.GetWidth(), 7);
        EXPECT_EQ(back.GetHeight(), 5);
        uint8_t r = 0, g = 0, b = 0;
        back.GetPixel(6, 4, r, g, b);
        // BMP and PNG lose nothing, so the pixel must match exactly; JPEG is lossy and may be off
        // by up to 16.
        EXPECT_NEAR(r, 48, type == CXIMAGE_FORMAT_JPG ? 16 : 0);
        EXPECT_NEAR(g, 32, type == CXIMAGE_FORMAT_JPG ? 16 : 0);
    }
    CxImage empty;
    EXPECT_FALSE(cxImage_->EncodeImageFile(&empty, (tempDir_ + "/none.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    EXPECT_FALSE(cxImage_->DecodeImageFile(&empty, (tempDir_ + "/missing.bmp").c_str(), CXIMAGE_FORMAT_BMP));
    const std::string junk = WriteBytes("junk.jpg", "not a picture");
    EXPECT_FALSE(cxImage_->DecodeImageFile(&empty, junk.c_str(), CXIMAGE_FORMAT_JPG));
}

// The height field of a BMP is signed (negative: rows top down); the most negative value is refused
// like any other side beyond the limit.
TEST_F(PictureServicesTest, ABmpOfTheMostNegativeHeightIsRefused) {
    CxImage image = Gradient(2, 2);
    uint8_t* encoded = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(image.Encode(encoded, length, CXIMAGE_FORMAT_BMP));
    std::vector<uint8_t> bytes(encoded, encoded + length);
    CxImage::FreeMemory(encoded);
    for (const uint32_t height : {0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(height);
        for (int i = 0; i < 4; ++i) {
            // The height sits at offset 22: 14 bytes of file header, then 4 of header size and 4
            // of width. It is stored low byte first, so 0xFFFFFFFE, which is -2, becomes FE FF FF
            // FF and decodes as two rows. 0x80000000 is -2147483648, whose positive value does not
            // fit 32 signed bits.
            bytes[22 + i] = static_cast<uint8_t>(height >> (8 * i));
        }
        CxImage back;
        const bool topDownOfTwo = height == 0xFFFFFFFEu;
        EXPECT_EQ(back.Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), CXIMAGE_FORMAT_BMP),
                  topDownOfTwo);
        EXPECT_EQ(back.GetHeight(), topDownOfTwo ? 2 : 0);
    }
}

// A JPEG header of a few bytes may name a picture of gigabytes: beyond the pixel limit (8192 x 8192)
// decoding fails before any pixel is allocated.
TEST_F(PictureServicesTest, AJpegBeyondThePixelLimitIsRefused) {
    CxImage image = Gradient(16, 16);
    uint8_t* encoded = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(image.Encode(encoded, length, CXIMAGE_FORMAT_JPG));
    std::vector<uint8_t> bytes(encoded, encoded + length);
    CxImage::FreeMemory(encoded);
    size_t frame = 0;
    // Looks for the frame header marker, FF C0 (baseline) or FF C2 (progressive). The bound keeps
    // the later writes, up to frame + 8, inside the data, and 0 can mean "not found" because a
    // JPEG starts with FF D8.
    for (size_t i = 0; i + 9 < bytes.size() && frame == 0; ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            frame = i;
        }
    }
    ASSERT_NE(frame, 0u) << "no frame header";
    struct Case {
        uint16_t width;
        uint16_t height;
        bool decodes;
    };
    for (const Case& c : {Case{16, 16, true}, Case{8192, 8193, false}, Case{65000, 65000, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // After the marker come 2 length bytes and 1 precision byte, then height and width, high
        // byte first: 8193 is stored as 0x20 0x01. 8192 x 8193 is one row more than the limit of
        // 67108864 pixels, and 16 x 16 shows that the patched header still decodes.
        bytes[frame + 5] = static_cast<uint8_t>(c.height >> 8);
        bytes[frame + 6] = static_cast<uint8_t>(c.height);
        bytes[frame + 7] = static_cast<uint8_t>(c.width >> 8);
        bytes[frame + 8] = static_cast<uint8_t>(c.width);
        CxImage back;
        EXPECT_EQ(back.Decode(bytes.data(), static_cast<uint32_t>(bytes.size()), CXIMAGE_FORMAT_JPG),
                  c.decodes);
        EXPECT_EQ(back.IsValid(), c.decodes);
    }
}

// The pictures the picture fuzz drivers keep, whose headers claim 64,779 x 22,019: every decoder
// refuses them before anything of that size is allocated.
TEST_F(PictureServicesTest, PicturesClaimingAHugeSizeAreRefusedBeforeTheirPixelsAreAllocated) {
    const std::pair<const char*, uint32_t> kinds[] = {
        {"jpeg", CXIMAGE_FORMAT_JPG}, {"png", CXIMAGE_FORMAT_PNG}, {"bmp", CXIMAGE_FORMAT_BMP}};
    for (const auto& [kind, type] : kinds) {
        SCOPED_TRACE(kind);
        const std::vector<uint8_t> claim = PictureTesting::ClaimingPicture(kind);
        ASSERT_FALSE(claim.empty());
        for (const uint32_t asked : {type, static_cast<uint32_t>(CXIMAGE_FORMAT_UNKNOWN)}) {
            CxImage image;
            PictureTesting::LargestAllocation watch;
            EXPECT_FALSE(image.Decode(claim.data(), static_cast<uint32_t>(claim.size()), asked));
            EXPECT_LT(watch.Largest(), platform::kLargestPictureBytes);
            EXPECT_FALSE(image.IsValid());
        }
    }

    const std::vector<uint8_t> jpeg = PictureTesting::ClaimingPicture("jpeg");
    std::vector<unsigned char> y(64), u(16), v(16);
    Partsdeck::JpegDecodeOutput output{};
    output.planes[0] = y.data();
    output.planes[1] = u.data();
    output.planes[2] = v.data();
    output.planeSizes[0] = 64;
    output.planeSizes[1] = 16;
    output.planeSizes[2] = 16;
    // Needed first: a decoder that is not open answers -1 even for a good picture, and the check
    // below would then pass without the header being read.
    ASSERT_TRUE(jpegDec_->OpenJpegDecoder(0, 0));
    {
        PictureTesting::LargestAllocation watch;
        EXPECT_LT(jpegDec_->DecodeJpeg(jpeg.data(), static_cast<int>(jpeg.size()), &output), 0);
        EXPECT_LT(watch.Largest(), platform::kLargestPictureBytes);
    }
    jpegDec_->CloseJpegDecoder();
}

TEST_F(PictureServicesTest, JpegDecodingThroughStillpress) {
    std::vector<unsigned char> y(64 * 48), u(32 * 24), v(32 * 24);
    Partsdeck::JpegDecodeOutput output{};
    output.planes[0] = y.data();
    output.planes[1] = u.data();
    output.planes[2] = v.data();
    output.planeSizes[0] = static_cast<int32_t>(y.size());
    output.planeSizes[1] = static_cast<int32_t>(u.size());
    output.planeSizes[2] = static_cast<int32_t>(v.size());

    CxImage picture = Gradient(64, 48);
    uint8_t* jpeg = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(picture.Encode(jpeg, size, CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(jpegDec_->DecodeJpeg(jpeg, size, &output), -1);  // not open yet
    ASSERT_TRUE(jpegDec_->OpenJpegDecoder(0, 0));
    ASSERT_TRUE(jpegDec_->OpenJpegDecoder(0, 0));
    EXPECT_EQ(jpegDec_->DecodeJpeg(jpeg, size, &output), 1);
    EXPECT_EQ(output.width, 64);
    EXPECT_EQ(output.height, 48);
    // Red and green are near 0 and blue is 128 in the corner, so this chroma comes to about 128 +
    // 128 / 2 = 192; the range checked is 144 to 224.
    EXPECT_NEAR(u[0], 128 + (128 - 16) / 2, 40);  // blue-ish chroma of the first block
    // Asked for the size alone (no planes), the decoder reads the header and decodes nothing.
    {
        CxImage large = Gradient(1920, 1080);
        uint8_t* encoded = nullptr;
        int32_t encodedSize = 0;
        ASSERT_TRUE(large.Encode(encoded, encodedSize, CXIMAGE_FORMAT_JPG));
        Partsdeck::JpegDecodeOutput probe{};
        // Starts after the encoding, so that its buffers do not count. The luma of 1920 x 1080
        // alone takes 2073600 bytes, about twice the growth allowed, so decoding the whole picture
        // into memory would show.
        PictureTesting::LargestAllocation watch;
        EXPECT_EQ(jpegDec_->DecodeJpeg(encoded, encodedSize, &probe), -3);
        EXPECT_LT(watch.PeakGrowth(), std::size_t{1} << 20) << "no rows of the picture";
        EXPECT_EQ(probe.width, 1920);
        EXPECT_EQ(probe.height, 1080);
        CxImage::FreeMemory(encoded);
    }
    const unsigned char junk[] = {1, 2, 3};
    EXPECT_LT(jpegDec_->DecodeJpeg(junk, 3, &output), 0);
    EXPECT_EQ(jpegDec_->DecodeJpeg(jpeg, 0, &output), -1);
    CxImage::FreeMemory(jpeg);
    jpegDec_->CloseJpegDecoder();
    EXPECT_EQ(jpegDec_->DecodeJpeg(junk, 3, &output), -1);
}

}  // namespace
