// The scale line over the radar map: the stored line on activation, a new line drawn with the mouse
// and reported in map pixels, and the request that asks the radar for the map's real size. The map
// control and the data manager are the real ones; the radar is a scripted carrier.
#include "media/analytics/radar/CRadarPixelLineCtrl.h"

#include "media/analytics/radar/tests/RadarEditHost.h"

namespace {

using Avcore::CRadarPixelLineCtrl;

// The ends are in pixels of the 1920 x 1080 map. The 960 x 540 window shows that map at half size,
// so (200, 100) appears at (100, 50) and (1000, 600) at (500, 300).
constexpr const char* kMapPara = R"({"params": {"table": [{"MapSize": {"Distance": 25.5,
    "PixelLine": [[200, 100], [1000, 600]]}}]}})";

class RadarPixelLineTest : public RadarTesting::RadarEditHost {
  protected:
    RadarPixelLineTest() {
        line_ = HostTesting::RegisterShared(registries_, new CRadarPixelLineCtrl(&context_));
        // The load signal goes out last: the base constructor has registered the data manager and
        // the map control, and the line control has just joined them.
        loaded_.Emit();
    }
    // The 1920 x 1080 map in the 960 x 540 window, its stored line from the radar.
    void ShowMap() {
        // The picture has to be on disk before the map is activated, because the fake download
        // copies this very file.
        Picture(fakes_.devicePicture, 1920, 1080, CXIMAGE_FORMAT_PNG);
        carrier_.replies = {kMapPara};
        RadarEditHost::ShowMap();
        // Drops what the activation asked of the radar, so that a test counts just the requests it
        // causes itself.
        carrier_.requests.clear();
    }
    // Asks the control first and hands the event over only when it is accepted. Kind 5 is a press,
    // 10 a move, and any other value goes the way of a release, which the tests pass as 6. A
    // refused event ends this helper through the assertion, but the calling test goes on.
    void Mouse(int kind, float x, float y) {
        WinEventArgs event = Event(kind, x, y);
        int primary = 0;
        int secondary = 0;
        if (kind == 5) {
            ASSERT_TRUE(line_->AcceptLButtonDown(0, &event, &primary, &secondary));
            line_->OnLButtonDown(&event, 0);
        } else if (kind == 10) {
            ASSERT_TRUE(line_->AcceptMouseMove(0, &event, &primary, &secondary));
            line_->OnMouseMove(&event, 0);
        } else {
            ASSERT_TRUE(line_->AcceptLButtonUp(0, &event, &primary, &secondary));
            line_->OnLButtonUp(&event, 0);
        }
        EXPECT_EQ(primary, 4);
        EXPECT_EQ(secondary, 6);
    }
    // The event name is matched as text, so its spelling here has to stay the same as the one the
    // control sends.
    std::vector<Json::Value> Finished() const { return texts_.EventParams("MapCalbrationFinish"); }

    CRadarPixelLineCtrl* line_ = nullptr;
};

TEST_F(RadarPixelLineTest, ActivationShowsTheStoredLineInWindowPixels) {
    ShowMap();
    ASSERT_TRUE(line_->IsActive());
    const CRadarPixelLineCtrl::Line line = line_->LineCopy();
    EXPECT_EQ(line.state, CRadarPixelLineCtrl::Complete);
    EXPECT_EQ(Draw(), std::vector<std::string>{"line 100 50 500 300 0 2 255 0"});
    ASSERT_TRUE(map_->QuitRadarMapCalibration());
    EXPECT_FALSE(line_->IsActive());
    // Quitting has to disconnect the draw callback as well as clear the active state; a callback
    // left behind would go on drawing the line.
    EXPECT_TRUE(fakes_.draw.empty());
    EXPECT_EQ(fakes_.leaves, 1);
}

TEST_F(RadarPixelLineTest, ANewLineIsDrawnWithTheMouseAndReportedInMapPixels) {
    ShowMap();
    ASSERT_TRUE(line_->RedrawMapPixelLine());
    EXPECT_TRUE(Draw().empty());  // hidden until the next press
    WinEventArgs move = Event(10, 10, 10);
    int primary = 0;
    int secondary = 0;
    // A move without a press before it is refused, so passing over the map cannot start a line.
    EXPECT_FALSE(line_->AcceptMouseMove(0, &move, &primary, &secondary));
    Mouse(5, 100, 50);
    // Held without moving: from the new start to the previous end.
    EXPECT_EQ(Draw(), std::vector<std::string>{"line 100 50 500 300 0 2 255 0"});
    Mouse(10, 300, 200);
    EXPECT_EQ(line_->LineCopy().state, CRadarPixelLineCtrl::Dragging);
    EXPECT_EQ(fakes_.dragFlags, std::vector<int>{1});
    // The release fixes the end at (500, 300). Doubled to map pixels, the line from (100, 50) is
    // reported as (200, 100) to (1000, 600).
    Mouse(6, 500, 300);
    EXPECT_EQ(line_->LineCopy().state, CRadarPixelLineCtrl::Complete);
    EXPECT_EQ(fakes_.dragFlags, (std::vector<int>{1, 0}));
    ASSERT_EQ(Finished().size(), 1u);
    EXPECT_EQ(Foundation::WriteFastJson(Finished()[0]), "{\"PixelLine\":[[200,100],[1000,600]]}\n");
    WinEventArgs press = Event(5, 10, 10);
    EXPECT_FALSE(line_->AcceptLButtonDown(0, &press, &primary, &secondary));  // a complete line waits
}

TEST_F(RadarPixelLineTest, TheEndStopsAtTheWindowsEdgeAndAClickAloneStartsOver) {
    ShowMap();
    line_->RedrawMapPixelLine();
    Mouse(5, 100, 50);
    // A release on the spot of the press gives a line without length. The control drops it, goes
    // back to waiting for a press and reports nothing.
    Mouse(6, 100, 50);
    EXPECT_EQ(line_->LineCopy().state, CRadarPixelLineCtrl::WaitingForPress);
    EXPECT_TRUE(Finished().empty());
    Mouse(5, 100, 50);
    Mouse(10, 1200, 300);
    // The release lies outside the 960 x 540 window on both axes. The end is held at (960, 0),
    // which is (1920, 0) in map pixels.
    Mouse(6, 1300, -20);
    const CRadarPixelLineCtrl::Line line = line_->LineCopy();
    EXPECT_FLOAT_EQ(line.end.x, 960);
    EXPECT_FLOAT_EQ(line.end.y, 0);
    ASSERT_EQ(Finished().size(), 1u);
    EXPECT_EQ(Finished()[0]["PixelLine"][1][0], 1920);
    EXPECT_EQ(Finished()[0]["PixelLine"][1][1], 0);
}

TEST_F(RadarPixelLineTest, WithoutAMapSizeTheLineStaysButIsNotReported) {
    ShowMap();
    // Without a map width there is no scale from window to map pixels. The drawing still
    // completes, but there is nothing to report, and the real size is refused before the radar is
    // asked.
    data_->mapWidth = 0;
    line_->RedrawMapPixelLine();
    Mouse(5, 100, 50);
    Mouse(10, 200, 60);
    Mouse(6, 200, 60);
    EXPECT_EQ(line_->LineCopy().state, CRadarPixelLineCtrl::Complete);
    EXPECT_TRUE(Finished().empty());
    EXPECT_EQ(line_->CalculateMapRealSize(2550), "");
    EXPECT_TRUE(carrier_.requests.empty());
}

TEST_F(RadarPixelLineTest, TheRealSizeRequestCarriesTheDistanceAndTheLine) {
    ShowMap();
    carrier_.replies = {R"({"result": true, "params": {"realMap": [52, 29]}})"};
    // The distance is passed in hundredths: 2550 goes to the radar as 25.50. The answer joins the
    // line in map pixels with the radar's realMap and ends in a newline.
    EXPECT_EQ(line_->CalculateMapRealSize(2550), "{\"PixelLine\":[[200,100],[1000,600]],\"realMap\":[52,29]}\n");
    ASSERT_EQ(carrier_.requests.size(), 1u);
    EXPECT_EQ(carrier_.requests[0].first, 9);
    EXPECT_EQ(carrier_.requests[0].second,
              "{\"method\":\"radarAdaptor.calculateRealSize\",\"params\":{\"Distance\":25.50,"
              "\"PixelLine\":[[200,100],[1000,600]]}}");
    EXPECT_DOUBLE_EQ(line_->Distance(), 25.5);
}

TEST_F(RadarPixelLineTest, ABadDistanceOrAnswerGivesAnEmptyText) {
    ShowMap();
    // Zero and negative distances are turned down before a request is made, which the empty
    // request list below confirms.
    for (int distance : {0, -100}) {
        EXPECT_EQ(line_->CalculateMapRealSize(distance), "") << distance;
    }
    EXPECT_TRUE(carrier_.requests.empty());
    struct Case {
        const char* reply;
        const char* answer;
    };
    // A reply that is not JSON, has a false result, lacks params or holds a realMap that is no
    // array gives an empty text. Params without realMap still count as an answer, with the size
    // [0, 0].
    for (const Case& c : {Case{"not json", ""}, Case{R"({"result": false, "params": {}})", ""},
                          Case{R"({"result": true})", ""}, Case{R"({"result": true, "params": {"realMap": 5}})", ""},
                          Case{R"({"result": true, "params": {}})",
                               "{\"PixelLine\":[[200,100],[1000,600]],\"realMap\":[0,0]}\n"}}) {
        carrier_.replies = {c.reply};
        EXPECT_EQ(line_->CalculateMapRealSize(100), c.answer) << c.reply;
    }
    carrier_.replies.clear();
    EXPECT_EQ(line_->CalculateMapRealSize(100), "");  // no answer at all
    ASSERT_TRUE(map_->QuitRadarMapCalibration());
    // Counted after the quit, so that requests made by quitting itself cannot hide one made by the
    // inactive control.
    const size_t sent = carrier_.requests.size();
    EXPECT_EQ(line_->CalculateMapRealSize(100), "");
    EXPECT_EQ(carrier_.requests.size(), sent);
}

TEST_F(RadarPixelLineTest, AWindowChangeScalesTheLine) {
    ShowMap();
    // The fake display's rectangle stays 960 x 540, so the new size can come only from the signal.
    // Halving the window halves the line: (100, 50) becomes (50, 25) and (500, 300) becomes (250,
    // 150).
    region_.Emit(31, wpRect{0, 0, 480, 270});
    const CRadarPixelLineCtrl::Line line = line_->LineCopy();
    EXPECT_FLOAT_EQ(line.start.x, 50);
    EXPECT_FLOAT_EQ(line.start.y, 25);
    EXPECT_FLOAT_EQ(line.end.x, 250);
    EXPECT_FLOAT_EQ(line.end.y, 150);
}

}  // namespace

namespace {

// The page's road answers once the radar answered on its worker: the same text; nothing when the
// login ended meanwhile.
TEST_F(RadarPixelLineTest, TheLaterRealSizeAnswersTheRadarsTextOrNothingForAnEndedLogin) {
    ShowMap();
    const std::string reply = R"({"result": true, "params": {"realMap": [52, 29]}})";
    Json::Value params;
    params["distance"] = 2550;
    int id = 0;
    for (const bool held : {true, false}) {
        carrier_.replies = {reply};
        deviceCalls_->SetLoginHeld(held);
        deviceCalls_->Hold(true);
        // A fresh id for each round keeps the second reply apart from the first. While the device
        // calls are held, the page must not have an answer yet.
        HostTesting::DispatchCall(registries_, ++id, "CalculateMapRealSize", params);
        EXPECT_TRUE(texts_.Reply(id).isNull()) << "answered before the radar";
        deviceCalls_->Hold(false);
        deviceCalls_->RunHeld();
        EXPECT_EQ(texts_.Reply(id)["result"].asString(),
                  held ? "{\"PixelLine\":[[200,100],[1000,600]],\"realMap\":[52,29]}\n" : "");
    }
}

// The stored line comes from the radar's worker: nothing is drawn until it is back, and a new line the
// user starts meanwhile is not overwritten by it.
TEST_F(RadarPixelLineTest, TheStoredLineIsPlacedWhenItComesUnlessANewOneIsBeingDrawn) {
    Picture(fakes_.devicePicture, 1920, 1080, CXIMAGE_FORMAT_PNG);
    for (const bool redraw : {false, true}) {
        carrier_.replies = {kMapPara};
        // Held before the map is shown, so that the stored line is still on its way when the state
        // is checked. The base ShowMap is called directly because the fixture's own would replace
        // the replies.
        deviceCalls_->Hold(true);
        RadarEditHost::ShowMap();
        carrier_.replies.push_back(kMapPara);  // the pixel line's own ask of the map parameters
        EXPECT_EQ(line_->LineCopy().state, CRadarPixelLineCtrl::Never);
        EXPECT_TRUE(Draw().empty());
        if (redraw) {
            line_->RedrawMapPixelLine();
        }
        deviceCalls_->Hold(false);
        deviceCalls_->RunHeld();
        EXPECT_EQ(line_->LineCopy().state,
                  redraw ? CRadarPixelLineCtrl::WaitingForPress : CRadarPixelLineCtrl::Complete);
        // Ends the round, so that the next one activates afresh and again finds the state Never.
        ASSERT_TRUE(map_->QuitRadarMapCalibration());
    }
}

}  // namespace
