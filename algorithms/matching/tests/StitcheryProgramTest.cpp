// The built panorama program, run over the channel "Stitchery" with the stitching stand-in beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algorithms/matching/PanoStitchRequest.h"
#include "algorithms/matching/tests/ProgramRun.h"
#include "framework/JsonText.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
// 64 * 48 = 3072 bytes of brightness and half as many of colour, 4608 in all.
constexpr int kImageSize = kWidth * kHeight * 3 / 2;  // I420

class StitcheryProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "work");
        fs::create_directories(folder_ / "save");
        calls_ = folder_ / "calls.txt";
        ::setenv("SEAMWEAVE_CALL_LOG", calls_.c_str(), 1);
        ::unsetenv("SEAMWEAVE_FAULTS");
    }
    void TearDown() override {
        ::unsetenv("SEAMWEAVE_CALL_LOG");
        ::unsetenv("SEAMWEAVE_FAULTS");
    }

    // `count` pictures in the image file; picture i has grey value 40 * (i + 1).
    void WriteImages(int count) {
        std::ofstream out(folder_ / "work" / Matching::kPanoImageFile, std::ios::binary);
        for (int i = 0; i < count; ++i) {
            // Brightness and colour bytes get the same value. Three pictures give 40, 80 and 120,
            // which identify them in the joined picture.
            const std::vector<char> picture(kImageSize, static_cast<char>(40 * (i + 1)));
            out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
        }
    }

    Json::Value Run(int imageCount, int width = kWidth, int height = kHeight) {
        // Zeroed first, so the strncpy calls below, which stop one byte short of the field, leave
        // a terminated string.
        Matching::PanoStitchRequest request{};
        // Stays the true size of a picture even when a test passes another width or height; the
        // size tests depend on this mismatch.
        request.imageSize = kImageSize;
        request.width = width;
        request.height = height;
        request.third = 7;
        request.params.imageCount = imageCount;
        std::strncpy(request.saveFolder, (folder_ / "save").c_str(), sizeof(request.saveFolder) - 1);
        std::strncpy(request.workFolder, (folder_ / "work").c_str(), sizeof(request.workFolder) - 1);
        // The struct is sent as its raw bytes, so the program has to be built with the same layout
        // of PanoStitchRequest.
        const std::string reply = MatchingTest::RunHelper("Stitchery", "Stitchery", &request, sizeof(request), 255);
        Json::Value value;
        EXPECT_TRUE(Foundation::ParseJson(reply.c_str(), value)) << "reply: " << reply;
        return value;
    }

    // Without a log file the list is empty, which is how the tests see that the library was not
    // called.
    std::vector<std::string> Calls() const {
        std::ifstream in(calls_);
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);) {
            calls.push_back(line);
        }
        return calls;
    }

    static Json::Value Failure(int code) {
        Json::Value reply(Json::objectValue);
        reply["result"] = false;
        reply["errorCode"] = code;
        return reply;
    }

    const platform::RunFolder own_{"stitchery"};
    const fs::path& folder_ = own_.Path();
    fs::path calls_;
};

// The full sequence of a run, in order. It is the same when stitching fails, because the handle is
// destroyed either way.
const std::vector<std::string> kAllCalls = {"Zor_Wideshot_GetCapablities", "Zor_Wideshot_Get_Handle",
                                            "Zor_Wideshot_SetParamSavePath", "Zor_Wideshot_MainProc",
                                            "Zor_Wideshot_Stitch", "Zor_Wideshot_Destroy"};

TEST_F(StitcheryProgramTest, JoinsThePicturesAndWritesTheThreeFiles) {
    WriteImages(3);
    Json::Value success(Json::objectValue);
    success["result"] = true;
    EXPECT_EQ(Run(3), success);
    EXPECT_EQ(Calls(), kAllCalls);
    for (const char* name : {"Zor_Pano.pto", "Zor_Pano_Config.dat", "pano.bmp"}) {
        EXPECT_TRUE(fs::exists(folder_ / "save" / name)) << name;
    }
    // 8-bit BMP, three pictures side by side: the third one's grey value at the right end.
    std::ifstream bmp(folder_ / "save" / "pano.bmp", std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
    // File header of 14, info header of 40, a palette of 256 * 4 bytes and one byte per pixel. The
    // width of 192 is a multiple of 4, so the rows have no padding.
    ASSERT_EQ(bytes.size(), 14u + 40 + 1024 + 3 * kWidth * kHeight);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[18] | (bytes[19] << 8), 3 * kWidth);
    EXPECT_EQ(bytes[22], kHeight);
    // Pixels start at 14 + 40 + 1024 = 1078, with the first picture at the left edge.
    EXPECT_EQ(bytes[1078], 40);
    EXPECT_EQ(bytes.back(), 120);
    std::ifstream config(folder_ / "save" / "Zor_Pano_Config.dat");
    const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    // Counted from 0, picture 2 is the third and starts after two widths of 64.
    EXPECT_NE(text.find("image 2 size 64 48 offset 128 0"), std::string::npos) << text;
}

TEST_F(StitcheryProgramTest, OnePictureShortFailsWithoutCallingTheLibrary) {
    WriteImages(2);
    // The file holds 2 * 4608 = 9216 bytes where three pictures need 13824.
    EXPECT_EQ(Run(3), Failure(-1));
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(fs::exists(folder_ / "save" / "pano.bmp"));
}

// A count of pictures no image file of this size could hold fails before anything is kept for them.
TEST_F(StitcheryProgramTest, ACountFarPastTheImageFileFailsWithoutCallingTheLibrary) {
    WriteImages(2);
    EXPECT_EQ(Run(2147483647), Failure(-1));
    EXPECT_TRUE(Calls().empty());
}

// Picture sizes the pictures' bytes do not hold fail before the library reads past them, also
// where 32 bits would wrap their product; no signal ends the program.
TEST_F(StitcheryProgramTest, SizesPastThePicturesFailWithoutCallingTheLibrary) {
    WriteImages(2);
    // 128 * 48 = 6144 is already more than the 4608 bytes of a picture. Two negative sizes
    // multiply to a positive 2^32, so looking at the product alone would not reveal their signs.
    const struct {
        const char* name;
        int width;
        int height;
    } cases[] = {
        {"width 0", 0, kHeight},
        {"height below 0", kWidth, -1},
        {"width x height past the picture's bytes", 2 * kWidth, kHeight},
        {"width x height of 2^32, 0 in 32 bits", 65536, 65536},
        {"both below 0", -65536, -65536},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(2, c.width, c.height), Failure(-1)) << c.name;
        EXPECT_TRUE(Calls().empty()) << c.name;
    }
}

TEST_F(StitcheryProgramTest, StitchAnsweringZeroFailsAndTheHandleIsStillDestroyed) {
    WriteImages(2);
    ::setenv("SEAMWEAVE_FAULTS", "Zor_Wideshot_Stitch=0", 1);
    // The error code is the stitching call's own answer, 0, and not the -1 of a request that fails
    // before it.
    EXPECT_EQ(Run(2), Failure(0));
    EXPECT_EQ(Calls(), kAllCalls);
    EXPECT_FALSE(fs::exists(folder_ / "save" / "pano.bmp"));
}

TEST_F(StitcheryProgramTest, MissingFunctionIsNeverCalled) {
    WriteImages(2);
    ::setenv("SEAMWEAVE_FAULTS", "missing=Zor_Wideshot_MainProc", 1);
    EXPECT_EQ(Run(2), Failure(-1));
    // The calls before the missing function are made and Zor_Wideshot_Stitch is skipped, but the
    // handle already exists and is still destroyed.
    const std::vector<std::string> expected = {"Zor_Wideshot_GetCapablities", "Zor_Wideshot_Get_Handle",
                                               "Zor_Wideshot_SetParamSavePath", "Zor_Wideshot_Destroy"};
    EXPECT_EQ(Calls(), expected);
}

TEST_F(StitcheryProgramTest, NoPicturesAskedForFails) {
    WriteImages(1);
    // A picture is available, so it is the count of 0 that fails; it does not pass as a job with
    // nothing to do.
    EXPECT_EQ(Run(0), Failure(-1));
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
