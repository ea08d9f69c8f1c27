// The aiming grid over the display's window as a person uses it: the page shows it on the selected
// window, the mouse drags over the video (injected into the window system and dispatched by the
// display's window-event manager), the label follows against the device's privacy-mask rectangle, and
// the player's draw handlers draw it on a thread of their own; beside PTZ locate in the same window.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/tests/DeviceCallsAtOnce.h"
#include "media/overlays/CGridShapeDisplay.h"
#include "media/ptz/CPTZLocate.h"
#include "media/ptz/tests/PtzHost.h"

namespace {

using Avcore::wpPoint;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSEMOVE;
using platform::WM_RBUTTONUP;

// The grid's line colour differs from the pure green of the current point, so a pixel check can
// tell the two apart.
constexpr platform::ColorRef kGreenLine = platform::rgb(0, 255, 159);
constexpr platform::ColorRef kGreen = platform::rgb(0, 255, 0);
constexpr platform::ColorRef kBlue = platform::rgb(0, 0, 255);

// The device's answers to "PrivacyMasking.getRealRect", and the requests it got.
struct FakeRemoteDevice {
    std::string reply;  // empty: the call fails
    std::vector<std::pair<int, std::string>> requests;
    bool TransmitInfoOf(int device, const char* request, char* out, int size, int) {
        // Recorded before the outcome is decided, so a failing call still shows up in the
        // requests.
        requests.emplace_back(device, request);
        // The terminator needs room too: a reply of exactly `size` characters is refused.
        if (reply.empty() || static_cast<int>(reply.size()) >= size) {
            return false;
        }
        std::memcpy(out, reply.c_str(), reply.size() + 1);
        return true;
    }
};

// Loads the aiming grid and PTZ locate into one host, with the fake device behind the
// remote-device set. Tests drive them through the page's calls and injected mouse messages, then
// check the grid's state or the drawn pixels.
class GridShapeDisplayTest : public PtzTesting::PtzHost {
  protected:
    void LoadPtzObjects() override {
        auto remote = RegisterEmpty<Partsdeck::IRemoteDeviceMgrSet>();
        // The binding points at the member device_, so a test can change the reply between two
        // presses.
        remote->TransmitInfoOf.bind(&device_, &FakeRemoteDevice::TransmitInfoOf);
        deviceWorker_ = std::make_unique<PartsdeckTesting::DeviceCallsAtOnce>(remote);
        grid_ = Load<Avcore::CGridShapeDisplay>();
        locate_ = Load<Avcore::CPTZLocate>();
    }
    void SetUp() override {
        PtzHost::SetUp();
        signals_.pluginInitialized.Emit();
        // Every pixel position expected below follows from this size; the centre, which is the
        // default reference point, is at 352, 288.
        CreateOneWindow(704, 576);
    }
    bool ShowMode(int mode) {
        Json::Value params;
        params["nMode"] = mode;
        return Call("NetShowMode", params).asBool();
    }
    bool BluePoint(bool enable) {
        Json::Value params;
        params["enable"] = enable;
        return Call("ActiveBluePoint", params).asBool();
    }
    // Takes two corners, not a size: 100, 200, 2100, 1200 stands for a real size of 2000 x 1000.
    void SetRealRect(int x0, int y0, int x1, int y1) {
        device_.reply = R"({"result": true, "params": {"Rect": [)" + std::to_string(x0) + "," +
                        std::to_string(y0) + "," + std::to_string(x1) + "," + std::to_string(y1) + "]}}";
    }
    platform::ColorRef At(int x, int y) { return Pixels().pixel(x, y); }

    FakeRemoteDevice device_;
    std::unique_ptr<PartsdeckTesting::DeviceCallsAtOnce> deviceWorker_;
    Avcore::CGridShapeDisplay* grid_ = nullptr;
    Avcore::CPTZLocate* locate_ = nullptr;
};

TEST_F(GridShapeDisplayTest, ShowModesAttachAndDetachTheSelectedWindow) {
    EXPECT_TRUE(ShowMode(0)) << "never shown: nothing to do";
    EXPECT_EQ(players.DrawCount(21), 0u);
    ASSERT_TRUE(ShowMode(3));
    EXPECT_EQ(grid_->ModeOf(windowId_), 3);
    EXPECT_EQ(players.DrawCount(21), 1u);
    ASSERT_TRUE(ShowMode(1));
    EXPECT_EQ(players.DrawCount(21), 1u) << "a second mode replaces the first";
    // The values lie on either side of the valid 1..3. Mode 2 is set again in each round, so each
    // value has an attached window to detach.
    for (int off : {4, -1}) {
        ASSERT_TRUE(ShowMode(2));
        EXPECT_TRUE(ShowMode(off));
        EXPECT_EQ(grid_->ModeOf(windowId_), 0) << off;
        EXPECT_EQ(players.DrawCount(21), 0u) << off;
    }
    // With the handler gone, a frame drawn on the port must leave the cleared picture black, even
    // on the centre column.
    ClearPixels();
    players.DrawFrame(21, Surface());
    EXPECT_EQ(At(352, 100), platform::rgb(0, 0, 0));
}

TEST_F(GridShapeDisplayTest, TheMarkerAndTheGridAreDrawnOnThePlayThread) {
    ASSERT_TRUE(ShowMode(3));
    DrawFrame();
    // The marker's side is three pixels left of the centre column 352.
    EXPECT_EQ(At(349, 286), platform::rgb(255, 0, 0)) << "the centre marker's left side";
    EXPECT_EQ(At(100, 288), kGreenLine) << "the centre cross";
    EXPECT_NE(At(352, 288), kGreenLine) << "the cross leaves a gap at the centre";
    // Vertical lines at 4095.5 +- k * 819 of 8191, of 704 pixels: 422.4 ... 703.96 and 281.6 ... 0.04.
    EXPECT_EQ(At(422, 50), kGreenLine);
    EXPECT_EQ(At(281, 50), kGreenLine);
    // This is the line for k = 4: (4095.5 - 3276) * 704 / 8191 = 70.4.
    EXPECT_EQ(At(70, 50), kGreenLine);
    // Column 380 lies between the centre line at 352 and the next line at 422, so it must stay
    // free of the line colour.
    EXPECT_NE(At(380, 50), kGreenLine);
    // Horizontal at the same grid values of 576 pixels: 345.6 and 230.4.
    EXPECT_EQ(At(50, 345), kGreenLine);
    EXPECT_EQ(At(50, 230), kGreenLine);
    ASSERT_TRUE(ShowMode(1));
    DrawFrame();
    EXPECT_EQ(At(349, 288), platform::rgb(255, 0, 0));
    EXPECT_NE(At(100, 288), kGreenLine) << "the marker alone";
}

TEST_F(GridShapeDisplayTest, ThePointerOnTheReferencePointOverlapsFully) {
    ASSERT_TRUE(ShowMode(3));
    // The reply is still empty, so the device call fails and the real size stays zero; the label
    // must then show no overlap even on the reference point itself.
    Mouse(WM_LBUTTONDOWN, 352, 288);
    Mouse(WM_MOUSEMOVE, 352, 288);
    EXPECT_EQ(grid_->CurrentLabel(), "0.00%, 0.00%") << "no real size before a device answer";
    SetRealRect(100, 200, 2100, 1200);
    // A second press follows the changed reply, and the size is expected to be there before any
    // move.
    Mouse(WM_LBUTTONDOWN, 352, 288);
    EXPECT_EQ(grid_->RealWidth(), 2000);
    EXPECT_EQ(grid_->RealHeight(), 1000);
    Mouse(WM_MOUSEMOVE, 352, 288);
    EXPECT_EQ(grid_->CurrentLabel(), "100.00%, 0.00%");
    ASSERT_FALSE(device_.requests.empty());
    EXPECT_EQ(device_.requests.back().first, 11) << "the device of the latest login";
    EXPECT_EQ(device_.requests.back().second,
              "{\"method\":\"PrivacyMasking.getRealRect\",\"params\":{\"channel\":0,\"index\":0}}\n");
}

TEST_F(GridShapeDisplayTest, TheRealSizeTakesIntsOnlyAndTheirWholeSpan) {
    ASSERT_TRUE(ShowMode(3));
    SetRealRect(100, 200, 2100, 1200);
    Mouse(WM_LBUTTONDOWN, 352, 288);
    ASSERT_EQ(grid_->RealWidth(), 2000);
    // A corner past an int leaves the size as it was; the widest span of ints is kept whole.
    device_.reply = R"({"result": true, "params": {"Rect": [0, 0, 44444444444, 8192]}})";
    Mouse(WM_LBUTTONDOWN, 352, 288);
    EXPECT_EQ(grid_->RealWidth(), 2000);
    // The lowest int is written as a difference because 2147483648 does not fit an int. The span,
    // 2147483647 + 2147483648 = 4294967295, is also past an int, so it holds only if the
    // subtraction is done in a wider type.
    SetRealRect(-2147483647 - 1, 0, 2147483647, 8192);
    Mouse(WM_LBUTTONDOWN, 352, 288);
    EXPECT_EQ(grid_->RealWidth(), 4294967295.0f);
    EXPECT_EQ(grid_->RealHeight(), 8192);
}

TEST_F(GridShapeDisplayTest, Labels) {
    // The first number of a label is the share of the real rectangle that still overlaps when it
    // is moved from the reference to the pointer. A shift as large as the real width or height
    // gives 0, as does a zero size, which must not be divided by.
    struct Case {
        wpPoint pointer;
        float realWidth, realHeight;
        const char* label;
    };
    // The second number is the distance in fractions of the window, divided by the square root of
    // two so that a full diagonal is 100 %. For 704, 288 the offset is 0.5 across and 0 down, and
    // 0.5 / 1.4142 gives 35.36 %.
    const Case cases[] = {
        {{352, 288}, 2000, 1000, "100.00%, 0.00%"},
        {{352, 288}, 0, 0, "0.00%, 0.00%"},
        // A quarter of the grid away in x and y: (3000 - 2047.75) * (4000 - 2047.75) / 12e6.
        {{528, 432}, 4000, 3000, "15.49%, 25.00%"},
        {{528, 432}, 2000, 3000, "0.00%, 25.00%"},
        {{704, 576}, 9000, 9000, "29.70%, 50.00%"},
        {{704, 288}, 9000, 9000, "54.49%, 35.36%"},
    };
    // Label is called without a window or a device, so the reference and the window size are
    // passed in and stay the same for each case.
    for (const Case& c : cases) {
        EXPECT_EQ(Avcore::CGridShapeDisplay::Label(c.pointer, wpPoint{352, 288}, 704, 576, c.realWidth,
                                                   c.realHeight),
                  c.label)
            << c.pointer.x << "," << c.pointer.y;
    }
}

TEST_F(GridShapeDisplayTest, AReleasePlacesTheReferenceAndTheRightButtonTakesItBack) {
    SetRealRect(0, 0, 8191, 8191);
    ASSERT_TRUE(ShowMode(2));
    // The press at 100, 100 and the release at 300, 200 span a box with its centre at (100 + 300)
    // / 2 = 200 and (100 + 200) / 2 = 150.
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_MOUSEMOVE, 300, 200);
    Mouse(WM_LBUTTONUP, 300, 200);
    // The centre of the box dragged from the press.
    EXPECT_EQ(grid_->ReferencePoint().x, 200);
    EXPECT_EQ(grid_->ReferencePoint().y, 150);
    EXPECT_TRUE(grid_->ReferenceShown());
    DrawFrame();
    // The point's left side is three pixels from its centre at 200, 150; the next check takes its
    // upper left corner.
    EXPECT_EQ(At(197, 150), kBlue) << "the reference point";
    EXPECT_EQ(At(197, 150 - 3), kBlue);
    Mouse(WM_MOUSEMOVE, 200, 150);
    EXPECT_EQ(grid_->CurrentLabel(), "100.00%, 0.00%") << "measured from the placed point";
    // The release is far from the reference on purpose: where the right button goes up does not
    // matter, and the reference returns to the window's centre.
    Mouse(WM_RBUTTONUP, 10, 10);
    EXPECT_FALSE(grid_->ReferenceShown());
    EXPECT_EQ(grid_->ReferencePoint().x, 352);
    EXPECT_EQ(grid_->ReferencePoint().y, 288);
}

TEST_F(GridShapeDisplayTest, TheCurrentPointAndItsLabelAreDrawnAboveAndLeftOfThePointer) {
    ASSERT_TRUE(ShowMode(1));
    Mouse(WM_LBUTTONDOWN, 400, 300);
    Mouse(WM_MOUSEMOVE, 400, 300);
    DrawFrame();
    EXPECT_EQ(At(397, 300), kGreen) << "the current point";
    // The glyph shapes depend on the font, so the test counts white pixels in the area up and left
    // of the pointer instead of comparing single ones.
    int white = 0;
    for (int y = 279; y < 295; ++y) {
        for (int x = 300; x < 394; ++x) {
            white += At(x, y) == platform::rgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20) << "the label";
    // Near the top-left corner the label moves below and right of the point.
    Mouse(WM_LBUTTONDOWN, 4, 4);
    Mouse(WM_MOUSEMOVE, 4, 4);
    DrawFrame();
    white = 0;
    for (int y = 15; y < 30; ++y) {
        for (int x = 15; x < 120; ++x) {
            white += At(x, y) == platform::rgb(255, 255, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20);
}

TEST_F(GridShapeDisplayTest, APointerOutsideTheWindowIsHeldToItsBorder) {
    SetRealRect(0, 0, 100, 100);
    ASSERT_TRUE(ShowMode(3));
    Mouse(WM_LBUTTONDOWN, 352, 288);
    // The pointer is held to 704, 576, half the window away in both directions. That is 4095.5
    // grid units, far more than the real size of 100, so the overlap is 0 while the distance is 50
    // %.
    Mouse(WM_MOUSEMOVE, 900, 700);
    EXPECT_EQ(grid_->CurrentLabel(), "0.00%, 50.00%") << "as at the bottom-right corner";
}

TEST_F(GridShapeDisplayTest, WithoutTheBluePointTheReferenceStaysAtTheCentreAndHidden) {
    SetRealRect(0, 0, 8191, 8191);
    ASSERT_TRUE(ShowMode(3));
    // A click without a drag spans an empty box, so the reference lands on the clicked point
    // itself.
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_LBUTTONUP, 100, 100);
    ASSERT_TRUE(BluePoint(false));
    EXPECT_FALSE(grid_->ReferenceShown());
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_MOUSEMOVE, 100, 100);
    // The earlier release had put the reference at 100; with the blue point off, the move measures
    // from the centre again.
    EXPECT_EQ(grid_->ReferencePoint().x, 352);
    Mouse(WM_LBUTTONUP, 100, 100);
    EXPECT_TRUE(grid_->ReferenceShown()) << "releases still set it";
    DrawFrame();
    EXPECT_NE(At(97, 100), kBlue) << "but it stays hidden";
    Mouse(WM_MOUSEMOVE, 120, 100);
    EXPECT_EQ(grid_->ReferencePoint().x, 352) << "and moves go on measuring from the centre";
    ASSERT_TRUE(BluePoint(true));
}

TEST_F(GridShapeDisplayTest, PtzLocatingFreezesAndHidesTheReference) {
    auto locate = locateSet_;
    ASSERT_FALSE(locate->ShowGridShape.empty());
    // Without a shown mode the request is refused and must leave the grid editable.
    EXPECT_FALSE(locate->ShowGridShape(true)) << "no mode on the selected window";
    EXPECT_TRUE(grid_->Editable());
    ASSERT_TRUE(ShowMode(2));
    // Places the reference at 100, 100 first, so that there is something to freeze and bring back.
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_MOUSEMOVE, 100, 100);
    Mouse(WM_LBUTTONUP, 100, 100);
    ASSERT_TRUE(locate->ShowGridShape(true));
    EXPECT_FALSE(grid_->ReferenceShown());
    EXPECT_FALSE(grid_->Editable());
    // These events would normally move the reference or reset it, so an unchanged 100 shows that
    // all of them were ignored.
    Mouse(WM_LBUTTONDOWN, 500, 400);
    Mouse(WM_LBUTTONUP, 500, 400);
    Mouse(WM_RBUTTONUP, 500, 400);
    EXPECT_EQ(grid_->ReferencePoint().x, 100) << "frozen";
    ASSERT_TRUE(locate->ShowGridShape(false));
    EXPECT_TRUE(grid_->ReferenceShown()) << "shown again at its last place";
    EXPECT_EQ(grid_->ReferencePoint().y, 100);
}

TEST_F(GridShapeDisplayTest, EventsOfAnotherWindowAreNotForIt) {
    ASSERT_TRUE(ShowMode(3));
    WinEventArgs event{};
    event.kind = 10;
    // A key one past the grid's own window stands for another window; the handlers answer -1 for
    // an event they leave alone and 1 for one they take.
    event.windowKey = Window(0).nodeIndex + 1;
    event.x = 10;
    event.y = 10;
    EXPECT_EQ(grid_->OnMouseMove(&event, 6), -1);
    EXPECT_EQ(grid_->OnLButtonDown(&event, 6), -1);
    EXPECT_EQ(grid_->OnLButtonUp(&event, 6), -1);
    EXPECT_EQ(grid_->OnRButtonUp(&event, 6), -1);
    EXPECT_EQ(grid_->OnKind11(&event, 6), -1);
    event.windowKey = Window(0).nodeIndex;
    event.windowRect = wpRect{0, 0, 704, 576};
    EXPECT_EQ(grid_->OnKind11(&event, 6), 1);
    EXPECT_EQ(grid_->OnRButtonUp(&event, 6), 1);
    // With the mode off, even an event carrying the window's own key is left alone.
    ASSERT_TRUE(ShowMode(0));
    EXPECT_EQ(grid_->OnKind11(&event, 6), -1) << "no mode";
}

TEST_F(GridShapeDisplayTest, BesidePtzLocateBothFollowTheSameDrag) {
    SetRealRect(0, 0, 8191, 8191);
    ASSERT_TRUE(ShowMode(3));
    Json::Value params;
    params["enable"] = true;
    ASSERT_TRUE(Call("ActivePTZLocate", params).asBool());
    // Texts from the activation are dropped, so the count below covers the drag only.
    ClearTexts();
    Drag({{100, 80}, {101, 81}, {300, 200}, {300, 200}});
    const std::vector<Json::Value> located = Events("PTZLocate");
    ASSERT_EQ(located.size(), 1u) << "the rectangle selector took the drag";
    // Window pixels become grid units by integer division: 300 * 8191 / 704 = 3490.
    EXPECT_EQ(located[0]["right"].asInt(), 300 * 8191 / 704);
    EXPECT_TRUE(grid_->ReferenceShown()) << "and the grid was offered the release";
    // The grid takes the centre of the same drag: (100 + 300) / 2 = 200 and (80 + 200) / 2 = 140.
    EXPECT_EQ(grid_->ReferencePoint().x, 200);
    EXPECT_EQ(grid_->ReferencePoint().y, 140);
}

}  // namespace
