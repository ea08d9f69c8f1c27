// The camera-side layouts: the page hears what the user did as "FisheyeParams".
#include <gtest/gtest.h>

#include "fisheye/CFisheye.h"
#include "fisheye/CFisheyeOpt.h"
#include "fisheye/CFtLayout.h"
#include "fisheye/CFtTwoPano.h"
#include "fisheye/tests/FisheyeHost.h"
#include "platform/Clocks.h"

namespace {

using Fisheye::CFtLayout;
using FisheyeTesting::Drawn;
using FisheyeTesting::FisheyeHost;

// Sends a layout's parameters as the page does and reads back the "FisheyeParams" events. The
// clock is manual so that moves can be placed beyond the drag throttle.
class CameraModes : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Clocks::setManual(true);
        fisheye = &host.Create();
        host.AddPlayer(0, 7, 5);
    }
    void TearDown() override { platform::Clocks::setManual(false); }
    // Sets one entry of the page's table and returns the window's mode. Calling it again with the
    // same mode name keeps the mode object, and tests go on using the earlier pointer.
    Fisheye::CFisheyeMode* Params(const char* mode, int index, int nX, int nY) {
        Json::Value params;
        params["mode"] = mode;
        params["index"] = index;
        params["nX"] = nX;
        params["nY"] = nY;
        // Fixed angles that tests look for again in the markers and events.
        params["hAngle"] = 7;
        params["vAngle"] = 9;
        EXPECT_TRUE(host.Call("SetFisheyeParams", params).asBool());
        return fisheye->WindowOf(0).Mode();
    }
    std::vector<Json::Value> Events() { return host.EventParams("FisheyeParams"); }

    FisheyeHost host;
    Fisheye::CFisheye* fisheye = nullptr;
    // The window's size in pixels. A two-by-two layout has cells of 320 x 144.
    const int W = 640;
    const int H = 288;
};

TEST_F(CameraModes, ADragInACellTellsThePageItsIndexAndTheCellsCoordinates) {
    Params("FtOriPlusThreeEptz", 2, 4096, 4096);
    host.Press(0, 100, 200);  // cell 2, the lower left
    // Past the 40 ms throttle, otherwise the move would be dropped.
    platform::Clocks::advanceMs(50);
    host.Move(0, 130, 220);
    host.Release(0, 130, 220);
    const auto events = Events();
    // One event for the move and one for the release, which carries "stop".
    ASSERT_EQ(events.size(), 2u);
    const Json::Value& drag = events[0];
    EXPECT_EQ(drag["type"].asString(), "DragEptz");
    // The page counts from one: cell 2 is its index 3.
    EXPECT_EQ(drag["nIndex"].asInt(), 3);
    for (const char* key : {"left", "top", "right", "bottom"}) {
        // The type is checked too, since these coordinates go out as doubles and not as cut-off
        // integers.
        ASSERT_EQ(drag[key].type(), Json::realValue) << key;
        EXPECT_GE(drag[key].asDouble(), 0) << key;
        EXPECT_LE(drag[key].asDouble(), 8191) << key;
    }
    // Pixels inside the cell are scaled to 0..8191 on each axis. The press at x 100 gives 100 *
    // 8191 / 320, about 2559.7; y 200 is 56 below the cell's top, so 56 * 8191 / 144, about
    // 3185.4.
    EXPECT_DOUBLE_EQ(drag["left"].asDouble(), 100 * 8191.0 / (W / 2));
    EXPECT_DOUBLE_EQ(drag["top"].asDouble(), (200 - H / 2) * 8191.0 / (H / 2));
    EXPECT_DOUBLE_EQ(drag["right"].asDouble(), 130 * 8191.0 / (W / 2));
    EXPECT_EQ(events[1]["type"].asString(), "DragEptz");
    EXPECT_EQ(events[1]["nIndex"].asInt(), 3);
    EXPECT_TRUE(events[1]["stop"].asBool());
}

TEST_F(CameraModes, AMarkerDragInsideTheCircleEndsInDragGraphAndOnePushingTheLabelOutLeavesIt) {
    auto* mode = dynamic_cast<CFtLayout*>(Params("FtOriPlusThreeEptz", 3, 4096, 4096));  // marker "2"
    ASSERT_NE(mode, nullptr);
    host.DrawFrame(7);
    host.render.Take();
    const CFtLayout::Marker before = mode->MarkerAt(1);
    // The middle of the label is where the press has to land to catch the marker.
    const int x = static_cast<int>((before.box.left + before.box.right) / 2);
    const int y = static_cast<int>((before.box.top + before.box.bottom) / 2);
    // 4096 of 8191 across a picture 320 wide is 160.02, cut to 160.
    ASSERT_EQ(x, W / 4);
    struct Case {
        int toX, toY;
        bool moves;
    };
    // The marker starts at (160, 72). The targets are (180, 82), (317, 72), three pixels from the
    // right edge, and (230, 132), about 92 pixels from the start in a picture 144 high.
    const Case cases[] = {
        {W / 4 + 20, H / 4 + 10, true},   // inside the circle
        {W / 2 - 3, H / 4, false},        // the label would leave the picture
        {W / 4 + 70, H / 4 + 60, false},  // outside the circle
    };
    for (const Case& c : cases) {
        // Puts the marker back to the middle, as the first case has moved it.
        Params("FtOriPlusThreeEptz", 3, 4096, 4096);
        host.DrawFrame(7);
        host.render.Take();
        host.Press(0, x, y);
        // State 2 is a marker drag; without this check a missed press would look like a refused
        // move.
        ASSERT_EQ(mode->DragState(), 2);
        platform::Clocks::advanceMs(50);
        host.Move(0, c.toX, c.toY);
        host.Release(0, c.toX, c.toY);
        const auto events = Events();
        ASSERT_FALSE(events.empty());
        // Events of earlier cases may still be in the list, so the newest is taken.
        const Json::Value& last = events.back();
        EXPECT_EQ(last["type"].asString(), "DragGraph");
        EXPECT_EQ(last["nIndex"].asInt(), 3);
        const CFtLayout::Marker after = mode->MarkerAt(1);
        if (c.moves) {
            // For the first case 180 * 8191 / 320 is cut to 4607 and 82 * 8191 / 144 to 4664.
            EXPECT_EQ(after.nX, static_cast<int>(c.toX * 8191.0 / (W / 2)));
            EXPECT_EQ(after.nY, static_cast<int>(c.toY * 8191.0 / (H / 2)));
            EXPECT_EQ(last["nX"].asInt(), after.nX);
            EXPECT_EQ(last["hAngle"].asInt(), 7);
        } else {
            // A refused target leaves the old position; the marker isn't moved to the nearest
            // allowed point.
            EXPECT_EQ(after.nX, 4096) << c.toX;
            EXPECT_EQ(after.nY, 4096) << c.toY;
        }
    }
}

TEST_F(CameraModes, ThePagesTableMovesOnlyTheMarkersOfTheModesRange) {
    // An index outside the range is accepted by the call but changes no marker.
    auto* mode = dynamic_cast<CFtLayout*>(Params("FtOriSusPlusOneEptz", 2, 1000, 2000));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->MarkerAt(0).nX, 0) << "index 2 is not this layout's";
    Params("FtOriSusPlusOneEptz", 1, 1000, 2000);
    EXPECT_EQ(mode->MarkerAt(0).nX, 1000);
    EXPECT_EQ(mode->MarkerAt(0).nY, 2000);
    EXPECT_EQ(mode->MarkerAt(0).vAngle, 9);
}

TEST_F(CameraModes, TheWheelTellsThePageTheZoomOnTheWindowUnderIt) {
    Params("FtOriPlusThreeEptz", 2, 4096, 4096);
    platform::Clocks::advanceMs(50);
    host.Wheel(0, W * 3 / 4, 40, 120);  // cell 1
    // Time passes before this turn as well, so its silence is due to the pointer's place and not
    // to the moment.
    platform::Clocks::advanceMs(50);
    host.Wheel(0, 40, 40, 120);  // the original: nothing
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"].asString(), "MouseZoom");
    EXPECT_EQ(events[0]["nIndex"].asInt(), 2);
    EXPECT_EQ(events[0]["lWheelDelta"].asInt(), 120);
    // The position in the cell is scaled up to the whole window: 160 from the cell's left edge
    // becomes 320, and 40 from its top becomes 80.
    EXPECT_EQ(events[0]["nX"].asInt(), (W * 3 / 4 - W / 2) * 2);
    EXPECT_EQ(events[0]["nY"].asInt(), 80);
}

TEST_F(CameraModes, ANewTwoPanoramaModeFramesTheUpperPanorama) {
    Params("FtTwoPano", 0, 0, 0);
    host.DrawFrame(7);
    const auto drawn = host.render.Take();
    // The frame is the second thing drawn, and its height of 144 covers the upper half alone.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].width, 4.0f);
    EXPECT_EQ(drawn[1].y0, 0);
    EXPECT_EQ(drawn[1].y1, H / 2);
    EXPECT_EQ(drawn[1].colour.red, 36);
}

TEST_F(CameraModes, TheFloatingOriginalFollowsTheCamerasOverlayReply) {
    // Left and right are 2048 and 6144 of 8191, or 160 to 480 pixels; top and bottom 4096 and 8191
    // give a height of about 144.
    host.overlayReply = R"({"result": true, "params": {"region": [2048, 4096, 6144, 8191]}})";
    struct Case {
        const char* mode;
        wpRect original;
        bool doubles;
    };
    // Both take the width from the reply. The first centres the height in the window, about 72 to
    // 216; the second keeps the reply's own place, 144 to 288.
    const Case cases[] = {
        {"FtOriSusPlusFourEptz", {W * 0.25f, H * (0.5f - 4095 / 8191.0f / 2), W * 0.75f, H * (0.5f + 4095 / 8191.0f / 2)},
         true},
        {"FtOriSusPlusTwoEptz", {W * 0.25f, H * (4096 / 8191.0f), W * 0.75f, float(H)}, false},
    };
    for (const Case& c : cases) {
        Params(c.mode, 1, 4096, 4096);
        host.Press(0, 20, 20);
        host.Release(0, 20, 20);
        host.Point(0, W / 2, 180);  // over the original: shown, after the earlier replies came in
        host.DrawFrame(7);
        bool framed = false;
        for (const Drawn& d : host.render.Take()) {
            // The red frame tells the original from the other rectangles drawn.
            if (d.kind == 'r' && d.colour.red == 255 && d.colour.green == 0) {
                framed = true;
                EXPECT_NEAR(d.x0, c.original.left, 0.5) << c.mode;
                EXPECT_NEAR(d.y0, c.original.top, 0.5) << c.mode;
                EXPECT_NEAR(d.x1, c.original.right, 0.5) << c.mode;
                EXPECT_NEAR(d.y1, c.original.bottom, 0.5) << c.mode;
            }
        }
        // Without this a frame that was never drawn would pass, as the checks in the loop wouldn't
        // run.
        EXPECT_TRUE(framed) << c.mode;
        host.Press(0, 20, 20);
        platform::Clocks::advanceMs(50);
        host.Move(0, 30, 25);
        host.Release(0, 30, 25);
        const auto events = Events();
        ASSERT_GE(events.size(), 2u);
        // The last event is the release, so the drag is the one before it.
        const Json::Value& drag = events[events.size() - 2];
        EXPECT_EQ(drag["type"].asString(), "DragEptz");
        EXPECT_EQ(drag["nIndex"].asInt(), 1);
        // The layouts differ in the number type they send: doubles for the first case, none for
        // the second.
        EXPECT_EQ(drag["right"].type() == Json::realValue, c.doubles) << c.mode;
    }
}

}  // namespace
