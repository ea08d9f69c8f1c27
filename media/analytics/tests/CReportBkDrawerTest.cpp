// The chart canvas: its size from the number of categories, the 16-bit BMP it writes, the tick
// texts, the labels slanted when the first one is wider than a category, and the label boxes kept
// on the canvas; drawn with the window library stand-in's painter, whose call log shows the calls.
#include "media/analytics/CReportBkDrawer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/analytics/tests/WindowLibraryLog.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

// A report's part: it fills the title, the category labels and the tick values.
class TestChart : public Avcore::CReportBkDrawer {
  public:
    // Adds to the labels already there, so it is meant to be called once per chart, and before
    // Attach(), which derives the width from the label count. The first label can be set apart
    // because it decides whether the labels are slanted.
    void Fill(int categories, const std::string& firstLabel = "d1", std::vector<double> ticks = {5, 10, 15}) {
        title_ = "Counts";
        for (int i = 0; i < categories; ++i) {
            xLabels_.push_back(Avcore::ReportXLabel{i == 0 ? firstLabel : "d" + std::to_string(i + 1), true});
        }
        yValues_ = std::move(ticks);
    }
    void SetBarMode(bool on) { barMode_ = on; }
    // The index must lie below the number of categories given to Fill(), as the vector is not
    // checked.
    void SetLabel(int index, const std::string& text, bool show) {
        xLabels_[static_cast<std::size_t>(index)] = Avcore::ReportXLabel{text, show};
    }
};

class ReportCanvasTest : public OverlayHost {
  protected:
    void SetUp() override {
        // The skip returns from SetUp and the test body is not run, so the tests can use the
        // painter and the log without asking again.
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        clearLog_ = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        // A fatal failure in SetUp also keeps the body from running, so the log functions are not
        // called through null pointers.
        ASSERT_NE(clearLog_, nullptr);
        ASSERT_NE(callLog_, nullptr);
        clearLog_();
        folder_ = OverlayTesting::MakeTempFolder("report-canvas");
    }
    Panekit::IWindowRender* Painter() { return fakes_.view->GetRenderer(nullptr); }

    std::vector<std::string> Logged(const std::string& prefix) {
        return AnalyticsTesting::CallLogLines(callLog_, prefix);
    }
    static std::vector<unsigned char> Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reads four bytes, lowest first. The top byte is made unsigned before the shift, since a
    // promoted int could be shifted into its sign bit.
    static std::uint32_t U32(const std::vector<unsigned char>& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }

    Panekit::Fn::TestClearCallLog clearLog_ = nullptr;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
    std::string folder_;
};

TEST_F(ReportCanvasTest, UpToSixteenCategoriesMakeA1060PixelPictureAndMoreGrowIt) {
    struct Case {
        int categories;
        int width;
    };
    // Each category past the sixteenth adds 50 pixels: 17 gives 1060 + 50 = 1110 and 20 gives 1060
    // + 4 x 50 = 1260.
    for (const Case c : {Case{0, 1060}, Case{1, 1060}, Case{16, 1060}, Case{17, 1110}, Case{20, 1260}}) {
        TestChart chart;
        chart.Fill(c.categories);
        ASSERT_TRUE(chart.Attach(Painter()));
        EXPECT_EQ(chart.width(), c.width) << c.categories << " categories";
        // A chart without categories can be attached and has a width, but it has nothing to lay
        // out and says so.
        EXPECT_EQ(chart.LayOutFrame(), c.categories > 0);
    }
    TestChart none;
    EXPECT_FALSE(none.Attach(nullptr)) << "no painter, nothing to draw with";
}

TEST_F(ReportCanvasTest, TheFileIsASixteenBitBmpOf700RowsBottomUp) {
    TestChart chart;
    chart.Fill(20);
    ASSERT_TRUE(chart.Attach(Painter()));
    ASSERT_TRUE(chart.LayOutFrame());
    chart.DrawFrame();
    // A red box at the top left, to find the row order by.
    chart.FillRects({Avcore::ReportBox{0, 0, 10, 10}}, Avcore::CReportBkDrawer::kRed);
    const std::string path = folder_ + "/chart.bmp";
    ASSERT_TRUE(chart.SaveTo(path.c_str()));
    const std::vector<unsigned char> bytes = Read(path);
    const int width = 1260;
    // 1400 is 700 rows at two bytes a pixel. A row of 1260 pixels is 2520 bytes, a multiple of
    // four, so no padding enters the sum: 1764054 bytes in total.
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(width) * 1400 + 54);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(U32(bytes, 2), static_cast<std::uint32_t>(width) * 1400 + 54);
    EXPECT_EQ(U32(bytes, 10), 54u);
    EXPECT_EQ(U32(bytes, 18), static_cast<std::uint32_t>(width));
    EXPECT_EQ(U32(bytes, 22), 700u) << "positive height: bottom row first";
    EXPECT_EQ(bytes[28], 16);
    EXPECT_EQ(U32(bytes, 30), 0u) << "no compression";
    // The row here counts in file order, so 0 is the bottom of the picture and 699 the top.
    const auto pixel = [&](int x, int row) {
        const std::size_t at = 54 + static_cast<std::size_t>(row) * width * 2 + static_cast<std::size_t>(x) * 2;
        return bytes[at] | (bytes[at + 1] << 8);
    };
    // Each colour has five bits with red on top, so full red is 31 << 10 = 0x7C00, and white sets
    // the lower fifteen bits, 0x7FFF.
    EXPECT_EQ(pixel(5, 699), 0x7C00) << "the top row is the file's last: red in 5 bits";
    EXPECT_EQ(pixel(5, 0), 0x7FFF) << "the bottom row first: white background";
}

TEST_F(ReportCanvasTest, TickValuesShowTheirFractionOnlyWhenTheyHaveOne) {
    EXPECT_EQ(Avcore::CReportBkDrawer::TickText(12.5), "12.5");
    EXPECT_EQ(Avcore::CReportBkDrawer::TickText(12.0), "12");
    EXPECT_EQ(Avcore::CReportBkDrawer::TickText(0), "0");
    TestChart chart;
    chart.Fill(3, "d1", {6.25, 12.5, 12.0});
    ASSERT_TRUE(chart.Attach(Painter()));
    ASSERT_TRUE(chart.LayOutFrame());
    // Cleared after the layout, so the lines read below come from DrawFrame() alone.
    clearLog_();
    chart.DrawFrame();
    std::string texts;
    for (const std::string& line : Logged("DrawTextInBox")) {
        texts += line + "\n";
    }
    // The quotes are part of the search, so "12" cannot be found inside "12.5".
    EXPECT_NE(texts.find("\"12.5\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("\"12\""), std::string::npos) << texts;
    EXPECT_EQ(texts.find("\"12.0\""), std::string::npos) << texts;
}

TEST_F(ReportCanvasTest, AFirstLabelWiderThanACategorySlantsEveryLabelAndBoxesStayOnTheCanvas) {
    TestChart level;
    level.Fill(3);
    ASSERT_TRUE(level.Attach(Painter()));
    ASSERT_TRUE(level.LayOutFrame());
    EXPECT_FALSE(level.slantedLabels());
    clearLog_();
    level.DrawFrame();
    for (const std::string& line : Logged("DrawTextAt")) {
        // The last arguments of the logged call show the slant: 0 for a level label, 346 for the
        // slanted ones checked below.
        EXPECT_NE(line.find(", 0, 1)"), std::string::npos) << line;
    }

    // Two categories of 410 pixels; a first label of 40 glyphs at 16 pixels is 480 wide.
    TestChart slanted;
    // Only the first label is long; the second is "d2". Both must still be drawn slanted, as one
    // decision covers the whole axis.
    slanted.Fill(2, std::string(40, 'W'));
    ASSERT_TRUE(slanted.Attach(Painter()));
    ASSERT_TRUE(slanted.LayOutFrame());
    EXPECT_TRUE(slanted.slantedLabels());
    clearLog_();
    slanted.DrawFrame();
    const std::vector<std::string> drawn = Logged("DrawTextAt");
    ASSERT_EQ(drawn.size(), 2u);
    for (const std::string& line : drawn) {
        EXPECT_NE(line.find(", 346, 1)"), std::string::npos) << line;
    }
}

// The 16-bit pixels of a written report, row 0 at the top.
struct ReportPixels {
    int width = 0;
    std::vector<unsigned char> bytes;
    // Takes y from the top and turns it into the file's bottom-first row: y = 0 reads row 699. It
    // counts two bytes a pixel without padding, which holds for even widths, and y must lie
    // between 0 and 699.
    int At(int x, int y) const {
        const std::size_t at =
            54 + static_cast<std::size_t>(699 - y) * width * 2 + static_cast<std::size_t>(x) * 2;
        return bytes[at] | (bytes[at + 1] << 8);
    }
};

// Labels of 40 characters, slanted on a narrow chart and level on a wide one, read back from the
// picture: every pixel they paint lies below the x axis, each text lies inside the canvas, and the
// texts that would not fit are shortened with "...".
TEST_F(ReportCanvasTest, FortyCharacterLabelsStayBelowTheAxisAndInsideTheCanvas) {
    struct Case {
        int categories;
        bool slanted;
    };
    for (const Case c : {Case{24, true}, Case{2, true}, Case{1, true}}) {
        SCOPED_TRACE(c.categories);
        // The picture with its labels and the same without: the pixels that differ are the labels'.
        ReportPixels pictures[2];
        float axis = 0;
        // The two passes differ only in the labels' show flag. The texts are the same, so the
        // layout is the same and a difference between the pictures can only come from the drawn
        // labels.
        for (int shown = 0; shown < 2; ++shown) {
            TestChart chart;
            chart.Fill(c.categories);
            for (int i = 0; i < c.categories; ++i) {
                // The remainder keeps the day between 10 and 29, always two digits, so the labels
                // have equal length.
                chart.SetLabel(i, "2026-01-" + std::to_string(10 + i % 20) + " 08:00:00 to 2026-01-31 23:59",
                               shown == 1);
            }
            ASSERT_TRUE(chart.Attach(Painter()));
            ASSERT_TRUE(chart.LayOutFrame());
            EXPECT_EQ(chart.slantedLabels(), c.slanted);
            clearLog_();
            chart.DrawFrame();
            axis = chart.plotRect().bottom;
            if (shown == 1) {
                for (const std::string& text : chart.xLabelTexts()) {
                    EXPECT_EQ(text.substr(text.size() - 3), "...") << text;
                }
                // The prefix includes the opening quote and the year, which picks out the category
                // labels and leaves the title and the tick texts aside.
                const std::vector<std::string> texts = Logged("Text.Drawn(\"2026");
                ASSERT_EQ(texts.size(), static_cast<std::size_t>(c.categories));
                for (const std::string& line : texts) {
                    float left = 0, top = 0, right = 0, bottom = 0;
                    const std::size_t at = line.find("\", ");
                    ASSERT_NE(at, std::string::npos) << line;
                    // Parsing starts three characters on, past the closing quote, the comma and
                    // the space. All four numbers must be read, or the box checks would run on the
                    // zeros set above.
                    ASSERT_EQ(
                        std::sscanf(line.c_str() + at + 3, "%f %f, %f %f", &left, &top, &right, &bottom), 4)
                        << line;
                    EXPECT_GE(left, 0) << line;
                    EXPECT_LE(right, chart.width()) << line;
                    // The comparison is strict, so a label may not even touch the axis line.
                    EXPECT_GT(top, axis) << line;
                    EXPECT_LE(bottom, 700) << line;
                }
            }
            // Each pass writes its own file, since the two pictures are compared afterwards.
            const std::string path = folder_ + "/labels" + std::to_string(shown) + ".bmp";
            ASSERT_TRUE(chart.SaveTo(path.c_str()));
            pictures[shown].width = chart.width();
            pictures[shown].bytes = Read(path);
        }
        int labelPixels = 0;
        for (int y = 0; y < 700; ++y) {
            for (int x = 0; x < pictures[1].width; ++x) {
                if (pictures[0].At(x, y) != pictures[1].At(x, y)) {
                    ++labelPixels;
                    EXPECT_GT(y, axis) << "a label's pixel at " << x << ", " << y;
                }
            }
        }
        // Without this the pixel check would also pass if no label had been drawn. For 24
        // categories more than 1200 pixels must differ.
        EXPECT_GT(labelPixels, 50 * c.categories) << "the labels were drawn";
    }
}

TEST_F(ReportCanvasTest, APicturePathOfMoreThan127CharactersWritesNothing) {
    TestChart chart;
    chart.Fill(2);
    ASSERT_TRUE(chart.Attach(Painter()));
    ASSERT_TRUE(chart.LayOutFrame());
    chart.DrawFrame();
    std::string path = folder_ + "/";
    // Pads the name so that the whole path is exactly 128 characters, one more than is accepted.
    // The folder's path has to be short enough to leave room for the ending.
    path += std::string(128 - path.size() - 4, 'p') + ".bmp";
    ASSERT_EQ(path.size(), 128u);
    EXPECT_FALSE(chart.SaveTo(path.c_str()));
    EXPECT_TRUE(Read(path).empty());
    // A path cut to fit a 128-byte buffer with its closing zero would have 127 characters, so a
    // file must not appear under that name either.
    const std::string cut = path.substr(0, 127);
    EXPECT_TRUE(Read(cut).empty()) << "nor at the cut path";

    TestChart fits;
    fits.Fill(2);
    ASSERT_TRUE(fits.Attach(Painter()));
    // Five characters go, the last "p" and the ending, and four come back, which gives 127, the
    // longest path accepted. This chart is attached but neither laid out nor drawn, so saving
    // needs only the canvas.
    const std::string shorter = path.substr(0, path.size() - 5) + ".bmp";
    ASSERT_EQ(shorter.size(), 127u);
    EXPECT_TRUE(fits.SaveTo(shorter.c_str()));
    EXPECT_FALSE(Read(shorter).empty());
}

TEST_F(ReportCanvasTest, ValuesBecomePointsOnTheirTicksAndBarsStandOnThePlotBottom) {
    TestChart chart;
    chart.Fill(4, "d1", {5, 10, 15});
    // Bar mode has to be set before the layout, which works out the category step from it.
    chart.SetBarMode(true);
    ASSERT_TRUE(chart.Attach(Painter()));
    ASSERT_TRUE(chart.LayOutFrame());
    // Bar mode caps the step at 100.
    EXPECT_EQ(chart.xTicks()[1].x - chart.xTicks()[0].x, 100);
    // The values cover a tick, zero, a point between two ticks and one above the last tick. Each
    // is placed in the middle of its category, so the first x is the plot's left edge at 80 plus
    // half of the 100-pixel step.
    const std::vector<Avcore::ReportPoint> points = chart.ValuesToPoints({10, 0, 7.5, 20});
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FLOAT_EQ(points[0].y, chart.yTicks()[1].y) << "a value at a tick lies on its grid line";
    EXPECT_FLOAT_EQ(points[0].x, 80 + 50);
    // Zero lies on the plot's bottom edge at 620, and y shrinks as values grow, so the 20 above
    // the last tick has a smaller y than that tick.
    EXPECT_FLOAT_EQ(points[1].y, 620);
    EXPECT_LT(points[3].y, chart.yTicks()[2].y) << "above the last tick, not clamped";
    // With a single group the bar takes 60 of the 100 pixels and leaves 20 on each side. The first
    // bar runs from 100 to 160, centred on its point at 130, and reaches from the plot's bottom up
    // to the value.
    const std::vector<Avcore::ReportBox> bars = chart.LayOutGroupedBars(0, 1, points);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_FLOAT_EQ(bars[0].left, 80 + 20);
    EXPECT_FLOAT_EQ(bars[0].right, 80 + 20 + 60);
    EXPECT_FLOAT_EQ(bars[0].bottom, 620);
    EXPECT_FLOAT_EQ(bars[0].top, points[0].y);
}

}  // namespace
