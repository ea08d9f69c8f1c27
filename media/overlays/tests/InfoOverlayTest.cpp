// The information overlay of a window: sensor reports from the stream's metadata, the sizes of its
// pictures for the window, the header, label and box drawn into the memory context, clicks that
// open and close a box, and the page's switch over memory drawing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "media/overlays/CInfoOverLapCtrl.h"
#include "media/overlays/CMemoryDrawMgr.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using Avcore::CInfoOverLap;
using OverlayTesting::OverlayHost;

// Four flat colours that no two roles share, so one pixel tells which picture was painted there.
// All three alarm pictures use kAlarm; a test that has to tell a normal picture from an alarm one
// needs only this difference.
constexpr platform::ColorRef kMarker = platform::rgb(255, 0, 0);
constexpr platform::ColorRef kLabel = platform::rgb(0, 0, 255);
constexpr platform::ColorRef kBox = platform::rgb(0, 255, 0);
constexpr platform::ColorRef kAlarm = platform::rgb(255, 255, 0);

// Builds one sensor entry as raw JSON text. `align` and `alarm` are pasted in without quotes, so
// "0" becomes a number, "true" a boolean and "\"left\"" a string. A non-empty `rect` replaces the
// place made from `left` and `top`, which is otherwise 100 units wide and high: 0, 0 gives "0, 0,
// 100, 100". Nothing is escaped, so names and texts must hold no quotes or backslashes.
std::string Sensor(const std::string& device, const std::string& channel, int left, int top,
                   const std::string& text, const std::string& align = "0",
                   const std::string& alarm = "false", const std::string& rect = "") {
    const std::string place = rect.empty() ? std::to_string(left) + ", " + std::to_string(top) + ", " +
                                                 std::to_string(left + 100) + ", " + std::to_string(top + 100)
                                           : rect;
    return R"({"DeviceName": ")" + device + R"(", "ChannelName": ")" + channel + R"(", "Rect": [)" + place +
           R"(], "TextAlign": )" + align + R"(, "AlarmEnable": )" + alarm + R"(, "Text": ")" + text + R"("})";
}

// Wraps entries into a whole report. `sensors` lands inside the array as it is, so several entries
// must already be joined with commas.
std::string Report(const std::string& sensors) {
    return R"({"Events": [{"Code": "NodecrateComm", "Data": {"RealtimeData": [)" + sensors + "]}}]}";
}

// Checks the sizes for three windows without any overlay object. At 540 x 360 the marker is half
// of the full 62 x 75, rounded down: 31 and 37. The font does not halve with it: 17 against 24.
// The label's size is checked only from below.
TEST(InfoOverlaySizesTest, AWindowOf540By360HalvesTheMarkerAndGivesFontSize17) {
    const CInfoOverLap::Sizes small = CInfoOverLap::SizesFor(wpRect{0, 0, 540, 360});
    EXPECT_EQ(small.markerWidth, 31);
    EXPECT_EQ(small.markerHeight, 37);
    EXPECT_GE(small.labelWidth, 68);
    EXPECT_GE(small.labelHeight, 22);
    EXPECT_EQ(small.fontSize, 17.0f);
    const CInfoOverLap::Sizes full = CInfoOverLap::SizesFor(wpRect{0, 0, 1920, 1080});
    EXPECT_EQ(full.markerWidth, 62);
    EXPECT_EQ(full.markerHeight, 75);
    EXPECT_EQ(full.fontSize, 24.0f);
    const CInfoOverLap::Sizes tiny = CInfoOverLap::SizesFor(wpRect{0, 0, 20, 20});
    EXPECT_EQ(tiny.markerWidth, 3) << "raised to the minimum";
    EXPECT_EQ(tiny.markerHeight, 4);
}

class InfoOverlayTest : public OverlayHost {
  protected:
    // The pictures are written and the host folder is set before StartUp and before the overlay is
    // made, so they can be found whichever of the two first looks for them.
    InfoOverlayTest() {
        folder_ = OverlayTesting::MakeTempFolder("pp-info-overlay");
        std::filesystem::create_directories(folder_ + "/Res");
        fakes_.hostFolder = folder_;
        for (auto [name, colour] :
             {std::pair{"info_point", kMarker}, std::pair{"info_header", kLabel}, std::pair{"info", kBox},
              std::pair{"info_point_alarm", kAlarm}, std::pair{"info_header_alarm", kAlarm},
              std::pair{"info_alarm", kAlarm}}) {
            platform::Raster picture(10, 10);
            picture.fill(colour);
            EXPECT_TRUE(picture.savePng(folder_ + "/Res/" + name + ".png"));
        }
        StartUp();
        overlay_ = std::make_unique<CInfoOverLap>(&context_, fakes_.selectedWindow);
    }
    // The overlay goes first, while the picture folder and the context it was given still exist.
    ~InfoOverlayTest() override {
        overlay_.reset();
        std::filesystem::remove_all(folder_);
    }
    // One drawing pass into the test raster, as the memory drawing's worker runs it.
    bool DrawPass() {
        // Blacks out the raster, so that Count and Pixel see this pass alone and nothing left from
        // an earlier one.
        raster_->fill(platform::rgb(0, 0, 0));
        // The list is handed over wrapped in an Any, by pointer, so the wrapper has to live until
        // the call returns. The areas a pass works out are read back through Sensors(), not from
        // this object.
        const Foundation::Any data(overlay_->Sensors());
        return overlay_->DrawToMemory(fakes_.selectedWindow, 0, Dc(), &data);
    }
    // Counts exact matches of `colour`. `right` and `bottom` are exclusive, so 0, 0, kWidth,
    // kHeight covers the whole raster; a pixel blended with another colour does not count.
    int Count(platform::ColorRef colour, int left, int top, int right, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                count += Pixel(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }
    // Calls the overlay's button-up handler directly, without the host's routing of mouse events.
    // The position is cut to whole pixels, which is why the tests aim one or two pixels inside a
    // label area, not at its edge.
    void Click(float x, float y) {
        WinEventArgs event{};
        event.kind = 6;
        event.x = static_cast<int>(x);
        event.y = static_cast<int>(y);
        overlay_->OnLButtonUp(&event, 0);
    }

    std::string folder_;
    std::unique_ptr<CInfoOverLap> overlay_;
};

TEST_F(InfoOverlayTest, ReportsReplaceTheSensorsAndBadEntriesAreSkipped) {
    // Three sensors in one report, of which only the first is well formed. The bad ones come after
    // it, so this also shows that they do not cost the good one its place.
    overlay_->onAnalyseMetaData(Report(Sensor("Gate", "CH1", 0, 0, "open||closed") + ", " +
                                       Sensor("Door", "CH2", 100, 100, "x", "\"left\"") + ", " +
                                       Sensor("Lift", "CH3", 0, 0, "y", "0", "true", "1, 2, 3")));
    CInfoOverLap::DataList sensors = overlay_->Sensors();
    ASSERT_EQ(sensors.size(), 1u) << "a string alignment and a three-number place are skipped";
    EXPECT_EQ(sensors[0].deviceName, "Gate");
    // "open||closed" has an empty piece between the two bars; it is dropped, which leaves two
    // lines and not three.
    ASSERT_EQ(sensors[0].lines.size(), 2u);
    EXPECT_EQ(sensors[0].lines[0], "open");
    EXPECT_EQ(sensors[0].lines[1], "closed");
    overlay_->onAnalyseMetaData("not json");
    EXPECT_EQ(overlay_->Sensors().size(), 1u) << "a text that does not parse changes nothing";
    overlay_->onAnalyseMetaData(R"({"Events": [{"Code": "NodecrateComm", "Data": {"Other": 1}}]})");
    EXPECT_TRUE(overlay_->Sensors().empty()) << "a report without real-time data clears the overlay";
}

TEST_F(InfoOverlayTest, TheHeaderAndTheBoxAreDrawnAtTheSensorsPlace) {
    ASSERT_TRUE(UseWindowLibrary());
    overlay_->onAnalyseMetaData(Report(Sensor("Gate", "CH1", 0, 0, "a|bb")));
    ASSERT_TRUE(DrawPass());
    // 320 x 240: marker 18 x 25 at (0, 0), the label from (9, 4), 40 + 40 wide and 14 high.
    EXPECT_EQ(Pixel(3, 22), kMarker);
    EXPECT_EQ(Pixel(60, 10), kLabel);
    EXPECT_EQ(Count(kBox, 0, 0, kWidth, kHeight), 0) << "the box is closed";
    // A copy, so the click below does not change it; the new state has to be read through
    // Sensors() again.
    const CInfoOverLap::DataNode sensor = overlay_->Sensors()[0];
    // 9 + 40 + 40 = 89. Clicks are matched against these areas, so a drawing pass has to come
    // before the first click.
    EXPECT_EQ(sensor.labelArea.right, 89) << "areas of the pass are written back";
    Click(sensor.labelArea.left + 2, sensor.labelArea.top + 2);
    EXPECT_TRUE(overlay_->Sensors()[0].boxShown);
    ASSERT_TRUE(DrawPass());
    // The rectangle is 23 x 30 = 690 pixels. Asking for more than 100 leaves room for the text
    // drawn over the box.
    EXPECT_GT(Count(kBox, 14, 23, 37, 53), 100) << "the box below the label";
    overlay_->onAnalyseMetaData(Report(Sensor("Gate", "CH1", 0, 0, "a|bb")));
    EXPECT_TRUE(overlay_->Sensors()[0].boxShown) << "the same sensor keeps its open box";
}

TEST_F(InfoOverlayTest, ALongNameIsCutUntilItsLabelIsClicked) {
    ASSERT_TRUE(UseWindowLibrary());
    overlay_->onAnalyseMetaData(Report(Sensor("ABCDEFGHIJKLMNOP", "CH1", 0, 0, "t")));
    ASSERT_TRUE(DrawPass());
    CInfoOverLap::DataNode sensor = overlay_->Sensors()[0];
    EXPECT_EQ(sensor.labelArea.right, 89) << "the label keeps its width: first 12 bytes and \"...\"";
    // One click on a cut label switches two things: the full name and the box.
    Click(sensor.labelArea.left + 1, sensor.labelArea.top + 1);
    sensor = overlay_->Sensors()[0];
    EXPECT_TRUE(sensor.fullNameShown);
    EXPECT_TRUE(sensor.boxShown);
    ASSERT_TRUE(DrawPass());
    // The window's 13-pixel pen: 16 glyphs of 6 x 13 / 8 pixels each.
    EXPECT_EQ(overlay_->Sensors()[0].labelArea.right, 1 + 40 + 156) << "the full name's width at the pen's size";
    // Read again because the pass moved the label's edges. The second click on the same label
    // takes both the name and the box back.
    sensor = overlay_->Sensors()[0];
    Click(sensor.labelArea.left + 1, sensor.labelArea.top + 1);
    EXPECT_FALSE(overlay_->Sensors()[0].fullNameShown);
    EXPECT_FALSE(overlay_->Sensors()[0].boxShown);
}

TEST_F(InfoOverlayTest, ABoxThatWouldLeaveTheWindowAtTheBottomIsDrawnAboveItsAnchor) {
    ASSERT_TRUE(UseWindowLibrary());
    // 8000 of 8191 grid units is row 234 of 240, too low for a 14-pixel label, whose top is
    // therefore pulled up to 240 - 14 = 226.
    overlay_->onAnalyseMetaData(Report(Sensor("Gate", "CH1", 100, 8000, "a|bb")));
    ASSERT_TRUE(DrawPass());
    Click(overlay_->Sensors()[0].labelArea.left + 1, overlay_->Sensors()[0].labelArea.top + 1);
    ASSERT_TRUE(DrawPass());
    // The label is pushed inside (top 226); the 30-pixel box ends 4 pixels above it.
    EXPECT_GT(Count(kBox, 0, 192, kWidth, 222), 100);
    EXPECT_EQ(Count(kBox, 0, 223, kWidth, kHeight), 0);
}

TEST_F(InfoOverlayTest, AnAlarmSwitchesToTheAlarmPictures) {
    ASSERT_TRUE(UseWindowLibrary());
    overlay_->onAnalyseMetaData(Report(Sensor("Gate", "CH1", 0, 0, "t", "0", "true")));
    ASSERT_TRUE(DrawPass());
    // The same point that shows kMarker in the header test, so the only difference is the alarm
    // flag of the report.
    EXPECT_EQ(Pixel(3, 22), kAlarm);
    EXPECT_EQ(Count(kMarker, 0, 0, kWidth, kHeight), 0);
}

class InfoOverlayControlTest : public OverlayHost {
  protected:
    // Sets up the page-driven path: the control that reads the stream and the memory drawing that
    // shows the result are both registered before StartUp. Only the normal marker picture is
    // written, so the marker is the one thing whose colour can be checked here.
    InfoOverlayControlTest() {
        folder_ = OverlayTesting::MakeTempFolder("pp-info-control");
        std::filesystem::create_directories(folder_ + "/Res");
        fakes_.hostFolder = folder_;
        platform::Raster picture(10, 10);
        picture.fill(kMarker);
        EXPECT_TRUE(picture.savePng(folder_ + "/Res/info_point.png"));
        memory_ = new Avcore::CMemoryDrawMgr(&context_);
        RegisterObject(memory_);
        control_ = new Avcore::CInfoOverLapCtrl(&context_);
        RegisterObject(control_);
        StartUp();
    }
    // The components are shut down before the folder with their picture is removed. The fixture
    // keeps both objects as plain pointers and does not delete them itself.
    ~InfoOverlayControlTest() override {
        CommonComExit();
        std::filesystem::remove_all(folder_);
    }
    bool Enable(int node, bool on) {
        Json::Value params;
        params["nodeIndex"] = node;
        params["enable"] = on;
        return Call("EnableInfoOverLap", params).asBool();
    }

    std::string folder_;
    Avcore::CMemoryDrawMgr* memory_ = nullptr;
    Avcore::CInfoOverLapCtrl* control_ = nullptr;
};

TEST_F(InfoOverlayControlTest, AReportInTheStreamShowsOverTheVideoThroughMemoryDrawing) {
    ASSERT_TRUE(UseWindowLibrary());
    ASSERT_TRUE(Enable(fakes_.selectedWindow, true));
    // Switching on is expected to hook in twice: once for the stream's data and once, through
    // memory drawing, for painting over the video.
    ASSERT_EQ(fakes_.dataHandlers.size(), 1u);
    ASSERT_EQ(fakes_.draws.size(), 1u) << "memory drawing's draw handler";
    std::string report = Report(Sensor("Gate", "CH1", 4096, 4096, "t"));
    // The same valid report is sent first as type 9 and then as type 5. The empty list after the
    // first call can therefore only be due to the type.
    fakes_.dataHandlers[0].second(7, report.data(), 9, static_cast<long>(report.size()), 0, nullptr);
    EXPECT_TRUE(control_->OverlayOf(fakes_.selectedWindow)->Sensors().empty()) << "only type 5 is read";
    fakes_.dataHandlers[0].second(7, report.data(), 5, static_cast<long>(report.size()), 0, nullptr);
    Avcore::CMemoryDraw* window = memory_->WindowOf(fakes_.selectedWindow);
    ASSERT_NE(window, nullptr);
    // The picture is prepared on memory drawing's worker thread, so the test waits until one pass
    // is counted. Without this, DrawFrame could run before there is anything to show. The ten
    // seconds only bound a failing run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window->Passes() < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(DrawFrame(), 1);
    // 4096 x 320 / 8191 is 160 and 4096 x 240 / 8191 is 120. The point checked is 4 right and 2
    // down from there, inside the marker and before the label's offset of 9 and 4.
    EXPECT_EQ(Pixel(164, 122), kMarker) << "the marker at the sensor's place (160, 120)";
    // Switching off has to remove both handlers that switching on added.
    ASSERT_TRUE(Enable(fakes_.selectedWindow, false));
    EXPECT_TRUE(fakes_.dataHandlers.empty());
    EXPECT_TRUE(fakes_.draws.empty());
    EXPECT_TRUE(Enable(-1, true)) << "answers true whatever the window";
}

}  // namespace
