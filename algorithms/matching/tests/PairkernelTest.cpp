// The point-matching library through its exports (loaded by name as the program does) and its
// selection of pairs after matching.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/matching/PairSelection.h"
#include "algorithms/matching/PairkernelApi.h"
#include "algorithms/matching/tests/SyntheticPicture.h"
#include "platform/DynamicLibrary.h"
#include "platform/RunFolder.h"

namespace {

namespace fs = std::filesystem;
using Pairkernel::PairCandidate;

// The library from the install folder, and a trace file of the test's own.
class PairkernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        trace_ = folder_ / "trace.txt";
        settings_ = folder_ / "settings.json";
        // The settings name the trace file, and the variable is set before the library is loaded,
        // so both are in place whenever the library reads them.
        std::ofstream(settings_) << "{\"pairkernelTraceFile\": \"" << trace_.string() << "\"}";
        ::setenv("PUSHPORT_SETTINGS", settings_.c_str(), 1);
        const char* out = std::getenv("PP_OUT_DIR");
        // A fatal check, because building a std::string from a null pointer below is undefined.
        ASSERT_NE(out, nullptr);
        library_ = platform::DynamicLibrary::load(std::string(out) + "/Pairkernel.so");
        ASSERT_TRUE(library_) << library_.error();
        scale_ = library_.function<PairkernelScaleFunction>("Pairkernel_Scale");
        process_ = library_.function<PairkernelProcessFunction>("Pairkernel_Process");
        free_ = library_.function<PairkernelFreeFunction>("Pairkernel_Free");
        ASSERT_TRUE(scale_ && process_ && free_);
    }
    // Later tests in the same process must not inherit the path of a settings file that belongs to
    // this one.
    void TearDown() override { ::unsetenv("PUSHPORT_SETTINGS"); }

    // A trace file that was not created reads as no lines, which the test of the uniform picture
    // relies on.
    std::vector<std::string> TraceLines() const {
        std::ifstream in(trace_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The full sizes are twice the working sizes, so coordinates in a result are twice those of
    // the candidates. The image pointers stay null until a test sets them.
    static MatchParam Param(int widthA, int heightA, int widthB, int heightB, int sensorNum, int viewNumber) {
        MatchParam p{};
        p.fullWidthA = widthA * 2;
        p.fullHeightA = heightA * 2;
        p.fullWidthB = widthB * 2;
        p.fullHeightB = heightB * 2;
        p.widthA = widthA;
        p.heightA = heightA;
        p.widthB = widthB;
        p.heightB = heightB;
        p.sensorNum = sensorNum;
        p.viewNumber = viewNumber;
        return p;
    }

    // Candidate k pairs A (k, 2k) with B (k + 100, 3k). No two share a point on either side, and k
    // can be read back from a result.
    static std::vector<PairCandidate> Distinct(int count) {
        std::vector<PairCandidate> candidates;
        for (int k = 0; k < count; ++k) {
            candidates.push_back({static_cast<float>(k), static_cast<float>(2 * k), static_cast<float>(k + 100),
                                  static_cast<float>(3 * k)});
        }
        return candidates;
    }

    const platform::RunFolder own_{"pairkernel"};
    const fs::path& folder_ = own_.Path();
    fs::path trace_;
    fs::path settings_;
    // The three function pointers below are only valid while this library stays loaded.
    platform::DynamicLibrary library_;
    PairkernelScaleFunction scale_ = nullptr;
    PairkernelProcessFunction process_ = nullptr;
    PairkernelFreeFunction free_ = nullptr;
};

TEST_F(PairkernelTest, ScaleSamplesEveryStepAndRefusesAStepBelowOne) {
    const std::uint8_t source[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // 5 x 3
    std::uint8_t destination[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The output has 5 / 2 = 2 columns and 3 / 2 = 1 row: columns 0 and 2 of row 0 are taken,
    // column 4 and row 2 are dropped. Only two bytes are written, so the third keeps its 0xEE.
    EXPECT_EQ(scale_(source, destination, 5, 3, 2), 1);
    EXPECT_EQ(destination[0], 1);  // source (0, 0)
    EXPECT_EQ(destination[1], 3);  // source (0, 2)
    EXPECT_EQ(destination[2], 0xEE);
    for (int step : {0, -1}) {
        EXPECT_EQ(scale_(source, destination, 5, 3, step), -1) << step;
    }
}

TEST_F(PairkernelTest, SelectionTable) {
    // A point used by two pairs is ambiguous, and both pairs go, not only the later one: 5 - 2 = 3
    // is below the minimum of 4 and fails, 6 - 2 = 4 is just enough. A featureNum of -1 means that
    // there is no count to check.
    const struct {
        const char* name;
        std::vector<PairCandidate> candidates;
        int answer;
        int featureNum;
        const char* printed;
    } cases[] = {
        {"five distinct pairs", Distinct(5), 1, 5, ""},
        {"five of which two share an A point",
         [] {
             auto c = Distinct(5);
             c[3].xA = c[1].xA;
             c[3].yA = c[1].yA;
             return c;
         }(),
         -1, -1, "right point num are 3 right_num<4\n"},
        {"two share a B point, four remain",
         [] {
             auto c = Distinct(6);
             c[5].xB = c[0].xB;
             c[5].yB = c[0].yB;
             return c;
         }(),
         1, 4, ""},
    };
    for (const auto& c : cases) {
        MatchResult result{};
        const MatchParam param = Param(100, 80, 100, 80, 1, 1);
        // FillMatchResult is called directly in this process, so its printed message can be
        // captured and compared, including that success prints nothing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(Pairkernel::FillMatchResult(param, c.candidates, result, 0), c.answer) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        if (c.featureNum >= 0) {
            ASSERT_NE(result.feature_num, nullptr) << c.name;
            EXPECT_EQ(*result.feature_num, c.featureNum) << c.name;
        }
        // The record lives on the stack. free_ releases the arrays it points to and sets the
        // pointers to null but leaves the record itself, which is why it can be read afterwards.
        MatchResult* handle = &result;
        free_(&handle);
        EXPECT_EQ(result.main_x, nullptr);
        EXPECT_EQ(result.feature_num, nullptr);
    }
}

TEST_F(PairkernelTest, FiftyOneCandidatesGiveFiftyOfTheFirstFiftyInARepeatableOrder) {
    // One more than the limit: candidate 50 must not appear in the result, while candidates 0 to
    // 49 must each appear once, in whatever order.
    const std::vector<PairCandidate> candidates = Distinct(51);
    const MatchParam param = Param(100, 80, 100, 80, 1, 1);
    std::vector<float> orders[2];
    for (auto& order : orders) {
        MatchResult result{};
        ASSERT_EQ(Pairkernel::FillMatchResult(param, candidates, result, 0), 1);
        ASSERT_EQ(*result.feature_num, 50);
        std::vector<bool> seen(51, false);
        for (int t = 0; t < 50; ++t) {
            // Undoes the scaling to get the candidate's number back: a main_x of 98 is candidate
            // 49.
            const int k = static_cast<int>(result.main_x[t] / 2);  // sxA = 2, xOffset 0
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 50) << "only the first 50 take part";
            EXPECT_FALSE(seen[k]);
            seen[k] = true;
            // Checks that the B point moved together with its A point: candidate 49 has y 3 * 49 =
            // 147 in B and 294 at full resolution.
            EXPECT_EQ(result.sub_y[t], 3.0f * k * 2);
            order.push_back(result.main_x[t]);
        }
        MatchResult* handle = &result;
        free_(&handle);
    }
    // Both calls had the same input, so a selection that depends on the time or on state left by
    // the first call would show up here.
    EXPECT_EQ(orders[0], orders[1]);
}

TEST_F(PairkernelTest, PanoramaOffsetFollowsTheSensorOfTheView) {
    // Two sensors, four views: views 0 and 1 on the first sensor, 2 and 3 on the second.
    const MatchParam param = Param(100, 80, 50, 40, 2, 4);
    const struct {
        int viewIndex;
        float offset;
    } cases[] = {{0, 0}, {1, 0}, {2, 100}, {3, 100}};
    for (const auto& c : cases) {
        MatchResult result{};
        ASSERT_EQ(Pairkernel::FillMatchResult(param, Distinct(4), result, c.viewIndex), 1);
        // The offset is added before scaling: candidate 1 of view 2 gives (1 + 100) * 2 = 202.
        // Only x of the A side is moved; main_y and sub_x are the same for all four views.
        EXPECT_EQ(result.main_x[1], (1 + c.offset) * 2) << c.viewIndex;
        EXPECT_EQ(result.main_y[1], 2 * 2.0f);
        EXPECT_EQ(result.sub_x[1], 101 * 2.0f);
        MatchResult* handle = &result;
        free_(&handle);
    }
}

TEST_F(PairkernelTest, ParametersThatWouldDivideByZeroAreRefused) {
    const MatchingTest::Picture picture = MatchingTest::SmoothedNoise(64, 48, 5);
    const struct {
        const char* name;
        MatchParam param;
    } cases[] = {
        {"sensorNum 0", Param(64, 48, 64, 48, 0, 1)},
        {"viewNumber below sensorNum", Param(64, 48, 64, 48, 3, 2)},
        {"working width 0", Param(0, 48, 64, 48, 1, 1)},
        {"working height of B 0", Param(64, 48, 64, 0, 1, 1)},
    };
    for (auto c : cases) {
        // Both pictures are present, so the refusal comes from the sizes and counts alone.
        c.param.imageA = picture.pixels.data();
        c.param.imageB = picture.pixels.data();
        MatchResult result{};
        MatchResult* handle = &result;
        EXPECT_EQ(process_(c.param, &handle, 0), -1) << c.name;
        EXPECT_EQ(result.feature_num, nullptr) << c.name;
        free_(&handle);
    }
}

TEST_F(PairkernelTest, ProcessPairsAViewWithAShiftedFrameAtFullResolution) {
    const MatchingTest::Picture big = MatchingTest::SmoothedNoise(300, 220, 12345);
    const MatchingTest::Picture a = MatchingTest::Crop(big, 0, 0, 240, 180);
    const MatchingTest::Picture b = MatchingTest::Crop(big, 20, 10, 240, 180);
    MatchParam param = Param(240, 180, 240, 180, 1, 1);
    param.imageA = a.pixels.data();
    param.imageB = b.pixels.data();
    MatchResult result{};
    MatchResult* handle = &result;
    // The library prints from within this process; capturing keeps that text out of the test's own
    // output.
    testing::internal::CaptureStdout();
    const int answer = process_(param, &handle, 0);
    testing::internal::GetCapturedStdout();
    // Fatal, since feature_num is read through its pointer next and stays null when processing is
    // refused.
    ASSERT_EQ(answer, 1);
    ASSERT_GE(*result.feature_num, 4);
    ASSERT_LE(*result.feature_num, 50);
    for (int k = 0; k < *result.feature_num; ++k) {
        // Full resolution is twice the working one: the shift doubles.
        EXPECT_NEAR(result.main_x[k] - result.sub_x[k], 40.0f, 6.0f) << k;
        EXPECT_NEAR(result.main_y[k] - result.sub_y[k], 20.0f, 6.0f) << k;
    }
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    // Compares only the start of the line, as the address after it changes from run to run.
    EXPECT_EQ(lines[0].rfind("handle_out_ address in Pairkernel_Process:", 0), 0u);
    free_(&handle);
    const std::vector<std::string> after = TraceLines();
    const std::vector<std::string> freed = {"free feature_num", "free main_x", "free main_y", "free sub_x", "free sub_y"};
    // One line from processing, five for the released arrays in a fixed order and one with the
    // address at the end.
    ASSERT_EQ(after.size(), 7u);
    for (std::size_t i = 0; i < freed.size(); ++i) {
        EXPECT_EQ(after[i + 1], freed[i]);
    }
    EXPECT_EQ(after[6].rfind("handle_out_ address in Pairkernel_Free:", 0), 0u);
}

TEST_F(PairkernelTest, UniformPictureFailsAndFreeOfAnEmptyRecordWritesOnlyTheAddressLine) {
    const MatchingTest::Picture flat = MatchingTest::Uniform(120, 90, 50);
    MatchParam param = Param(120, 90, 120, 90, 1, 1);
    param.imageA = flat.pixels.data();
    param.imageB = flat.pixels.data();
    MatchResult result{};
    MatchResult* handle = &result;
    EXPECT_EQ(process_(param, &handle, 0), -1);
    // A failed run writes no address line, unlike a successful one, so the line found below comes
    // from free_ alone.
    EXPECT_TRUE(TraceLines().empty());
    free_(&handle);
    const std::vector<std::string> lines = TraceLines();
    ASSERT_EQ(lines.size(), 1u);
    std::ostringstream address;
    address << static_cast<const void*>(&result);
    EXPECT_EQ(lines[0], "handle_out_ address in Pairkernel_Free:" + address.str());
    // Two kinds of null are covered: a handle that points to a null record and a handle that is
    // null itself. Neither adds a line to the trace.
    MatchResult* none = nullptr;
    free_(&none);  // a null record is ignored
    free_(nullptr);
    EXPECT_EQ(TraceLines().size(), 1u);
}

}  // namespace
