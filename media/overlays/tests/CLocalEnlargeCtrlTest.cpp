// The digital zoom as a person uses it, over the real display and the window library stand-in (the
// PTZ tests' host): a band dragged over a live window makes the play library stand-in show that
// part of the picture in the window, the wheel zooms about the pointer, a drag pans, a right press
// cancels; the controller's switches, button, signals and set slots around it.
#include <string>
#include <vector>

#include "interfaces/IAVOperationSet.h"
#include "media/overlays/CLocalEnlargeCtrl.h"
#include "media/players/CPicturePlayerCtrl.h"
#include "media/players/PlayLibrary.h"
#include "media/ptz/tests/PtzHost.h"
#include "sdkshelf/reelcast/tests/ReelcastFixture.h"

namespace {

using platform::Point;
using platform::WM_LBUTTONDOWN;
using platform::WM_LBUTTONUP;
using platform::WM_MOUSEMOVE;
using platform::WM_RBUTTONDOWN;
using Avcore::CLocalEnlargeOP;

// Records what the zoom announces on its two signals.
struct Announcements {
    // One entry for each announcement, in the form "localEnlarge 5 on": name, window id and state
    // together, so a single string comparison checks all three.
    std::vector<std::string> status;
    // Kept in order of arrival, on the 0 to 8191 scale and not in pixels.
    std::vector<wpRect> regions;
    // The name comes as a bare char pointer; building a string from it here keeps the record
    // independent of the sender's buffer.
    void OnStatus(char* name, int windowId, bool on) {
        status.push_back(std::string(name) + " " + std::to_string(windowId) + " " + (on ? "on" : "off"));
    }
    void OnRegion(int, wpRect region) { regions.push_back(region); }
};

class LocalEnlargeTest : public PtzTesting::PtzHost {
  protected:
    void LoadPtzObjects() override {
        // The fisheye component's own signal of that name, there before the zoom loads.
        registries_.Signals().RegisterSignal("FuncStatusChangedSignal", &fisheyeStatus_);
        avSet_ = RegisterEmpty<Partsdeck::IAVOperationSet>();
        pictures_ = Load<Avcore::CPicturePlayerCtrl>();
        zoom_ = Load<Avcore::CLocalEnlargeCtrl>();
    }
    void SetUp() override {
        PtzHost::SetUp();
        reset_ = reinterpret_cast<ReelcastSim::ResetFn>(
            context_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_Reset"));
        ASSERT_NE(reset_, nullptr);
        reset_();
        Foundation::ConnectHostSignal(&context_, "FuncStatusChangedSignal",
                                      fastdelegate::FastDelegate3<char*, int, bool>(&heard_, &Announcements::OnStatus));
        Foundation::ConnectHostSignal(&context_, "videoPlaChangeSignal",
                                      fastdelegate::FastDelegate2<int, wpRect>(&heard_, &Announcements::OnRegion));
        // Window and picture are both 704 x 576: while nothing is zoomed one window pixel is one
        // picture pixel, and the expected rectangles can be read straight off the drag points.
        CreateOneWindow(704, 576);
        PtzTesting::FakePlayers::Player& player = players.players[21];
        player.pictureWidth = 704;
        player.pictureHeight = 576;
        // Must be set before OpenPort, which passes this handle on to Play.
        player.playWindow = Window(0).videoView->GetNativeWindow();
        player.port = OpenPort();
    }
    void TearDown() override {
        PtzHost::TearDown();
        reset_();
    }

    // Every step needs the port number the first one yields, and the stream mode is set before the
    // stream opens. The checks are EXPECTs because ASSERT can't be used in a function that returns
    // a value; after a failure the port is still returned.
    int OpenPort() {
        int port = 0;
        EXPECT_EQ(Avcore::Reel::GetFreePort(&context_, &port), 1);
        EXPECT_EQ(Avcore::Reel::SetStreamOpenMode(&context_, port, ReelcastApi::kStreamModeFile), 1);
        EXPECT_EQ(Avcore::Reel::OpenStream(&context_, port, nullptr, 0, 8 * 1024 * 1024), 1);
        EXPECT_EQ(Avcore::Reel::Play(&context_, port, reinterpret_cast<intptr_t>(players.players[21].playWindow)), 1);
        return port;
    }
    // One frame of the four-colour picture, 704 x 576, shown in the window.
    void ShowFrame() {
        // Two frames go in, not one: the second being counted proves that the first has been
        // painted. So sequence_ grows by 2 for each call and ends on the number of the last frame
        // fed. A failing ASSERT leaves only this helper; the calling test goes on.
        ReelcastSim::PortState state{};
        auto stateOf = reinterpret_cast<ReelcastSim::GetPortStateFn>(
            context_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_GetPortState"));
        stateOf(Port(), &state);
        const uint64_t shown = state.framesShown;
        ++sequence_;
        const std::vector<uint8_t> frame = ReelcastTesting::VideoFrame(sequence_, 40 * sequence_, 704, 576);
        ASSERT_EQ(Avcore::Reel::InputData(&context_, Port(), reinterpret_cast<const char*>(frame.data()),
                                          static_cast<int>(frame.size())),
                  1);
        // The port counts a frame as shown before it paints it: wait for the next one to be shown.
        ASSERT_TRUE(ReelcastTesting::WaitUntil([&] {
            stateOf(Port(), &state);
            return state.framesShown > shown;
        }));
        const std::vector<uint8_t> next = ReelcastTesting::VideoFrame(sequence_ + 1, 40 * (sequence_ + 1), 704, 576);
        ++sequence_;
        ASSERT_EQ(Avcore::Reel::InputData(&context_, Port(), reinterpret_cast<const char*>(next.data()),
                                          static_cast<int>(next.size())),
                  1);
        ASSERT_TRUE(ReelcastTesting::WaitUntil([&] {
            stateOf(Port(), &state);
            return state.framesShown > shown + 1;
        }));
    }
    int Port() { return players.players[21].port; }
    ReelcastSim::DisplayRegion ShownRegion() {
        // Starts zeroed, and a zero rectangle is also what the tests expect after a reset or a
        // cancel. The check on the return value is what tells a failed query from that state.
        ReelcastSim::DisplayRegion out{};
        auto get = reinterpret_cast<ReelcastSim::GetDisplayRegionFn>(
            context_.ResolveFunction(Avcore::kPlayLibraryModule, "REEL_Sim_GetDisplayRegion"));
        EXPECT_EQ(get(Port(), 0, &out), 1);
        return out;
    }
    // Left, top, right, bottom in a vector, which gtest can compare and print as a whole.
    std::vector<int> ShownRect() {
        const ReelcastSim::DisplayRegion region = ShownRegion();
        return std::vector<int>(std::begin(region.rect), std::end(region.rect));
    }
    // The colour of one point of the video window's raster, and the picture's quarter colours.
    platform::ColorRef WindowPixel(int x, int y) {
        return platform::Windows::rasterCopy(Window(0).videoView->GetNativeWindow()).pixel(x, y);
    }
    // Red is the lowest byte, then green, then blue. Each channel may be off by up to 39: a wanted
    // 200 accepts 161 to 239.
    static bool Near(platform::ColorRef actual, const Streamformat::Rgb& want) {
        auto channel = [](platform::ColorRef c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
        return std::abs(channel(actual, 0) - want.r) < 40 && std::abs(channel(actual, 8) - want.g) < 40 &&
               std::abs(channel(actual, 16) - want.b) < 40;
    }
    // Uses the number of the last frame fed, so it must be called after ShowFrame. The product
    // wraps at 256, as a byte does: sequence 37 gives 259, passed on as 3.
    Streamformat::Rgb Quarter(int x, int y) {
        return ReelcastTesting::QuarterPicture(704, 576, static_cast<uint8_t>(sequence_ * 7)).PixelAt(x, y);
    }
    // Takes a point of the video window and converts it, because a wheel message carries screen
    // coordinates, unlike button and move messages. The queue is pumped before returning, so the
    // caller can check the new region at once.
    void Wheel(int x, int y, int delta) {
        platform::Point point{x, y};
        platform::Windows::clientToScreen(video_->GetNativeWindow(), point);
        platform::Windows::injectMouse(platform::WM_MOUSEWHEEL, point, platform::packWords(0, delta));
        WindowsTesting::PumpMessages();
    }
    bool Activate() { return Call("ActivateLocalEnlarging", Json::Value(Json::objectValue)).asBool(); }
    CLocalEnlargeOP* Operator() { return zoom_->OperatorOf(21); }

    Foundation::CSharedPtr<Partsdeck::IAVOperationSet> avSet_;
    Avcore::CPicturePlayerCtrl* pictures_ = nullptr;
    Avcore::CLocalEnlargeCtrl* zoom_ = nullptr;
    Announcements heard_;
    // Registered by address in LoadPtzObjects. The tests emit on it directly to play the part of
    // the fisheye component.
    Foundation::CSignal3<char*, int, bool> fisheyeStatus_;
    ReelcastSim::ResetFn reset_ = nullptr;
    // Number of the last frame fed; it only grows, so no two frames of a test share a number.
    uint32_t sequence_ = 0;
};

// Covers the way of a band from the drag to the library's region, the page's event, the signal and
// finally the pixels.
TEST_F(LocalEnlargeTest, ABandBecomesTheShownPartOfThePictureAtThePicturesAspect) {
    ShowFrame();
    EXPECT_TRUE(Near(WindowPixel(690, 10), Quarter(690, 10))) << "the whole picture: its upper right quarter";
    ASSERT_TRUE(Activate());
    EXPECT_EQ(heard_.status, std::vector<std::string>{"localEnlarge " + std::to_string(windowId_) + " on"});

    // 200 x 50 window pixels in the upper left quarter.
    Drag({Point{100, 100}, Point{120, 110}, Point{300, 150}, Point{300, 150}});
    // The width of 200 stays and the height follows the picture: 200 * 576 / 704 is 163. The
    // band's centre is at y = 125, and 81 on either side of it gives 44 and 206.
    EXPECT_EQ(ShownRect(), (std::vector<int>{100, 44, 300, 206})) << "200 x 163 about the band's centre";
    EXPECT_EQ(ShownRegion().window, reinterpret_cast<intptr_t>(players.players[21].playWindow));
    EXPECT_EQ(ShownRegion().enable, 1);
    const std::vector<Json::Value> events = Events("LocalEnlarge");
    ASSERT_EQ(events.size(), 1u);
    // The page gets the region on a scale of 0 to 8191 for each axis: x = 100 becomes about 1163.5
    // of 704 pixels' worth, y = 44 about 625.7 of 576.
    EXPECT_FLOAT_EQ(events[0]["region"]["left"].asFloat(), 100 * 8191.0f / 704);
    EXPECT_FLOAT_EQ(events[0]["region"]["top"].asFloat(), 44 * 8191.0f / 576);
    EXPECT_FLOAT_EQ(events[0]["region"]["right"].asFloat(), 300 * 8191.0f / 704);
    EXPECT_FLOAT_EQ(events[0]["region"]["bottom"].asFloat(), 206 * 8191.0f / 576);
    EXPECT_EQ(events[0]["viewIndex"].asInt(), 0);
    // Only the last region counts here; the test doesn't fix how many are announced during a drag.
    ASSERT_FALSE(heard_.regions.empty());
    EXPECT_FLOAT_EQ(heard_.regions.back().right, 300 * 8191.0f / 704);
    EXPECT_EQ(Operator()->CurrentState(), CLocalEnlargeOP::Zoomed);

    // The window's raster: the upper left quarter's colour everywhere.
    ShowFrame();
    // The region 100..300 by 44..206 lies wholly inside the upper left quarter, which ends at 352
    // by 288. Stretched over the window, it must give one colour at the centre and near all four
    // corners.
    for (auto [x, y] : {std::pair{5, 5}, std::pair{698, 5}, std::pair{5, 570}, std::pair{698, 570}, std::pair{352, 288}}) {
        EXPECT_TRUE(Near(WindowPixel(x, y), Quarter(10, 10))) << x << "," << y;
    }
}

TEST_F(LocalEnlargeTest, ResettingTheAreaShowsTheWholePictureAndArmsAgain) {
    ASSERT_TRUE(Activate());
    Drag({Point{100, 100}, Point{120, 110}, Point{300, 150}, Point{300, 150}});
    ASSERT_EQ(ShownRect(), (std::vector<int>{100, 44, 300, 206}));
    // Drops what the drag announced, so that the count of one below belongs to the reset.
    heard_.regions.clear();
    Json::Value params;
    params["nodeIndex"] = 0;
    EXPECT_TRUE(Call("ResetEnlargingArea", params).asBool());
    ASSERT_EQ(heard_.regions.size(), 1u);
    EXPECT_EQ(heard_.regions[0].left, 0.0f);
    EXPECT_EQ(heard_.regions[0].top, 0.0f);
    EXPECT_EQ(heard_.regions[0].right, 8191.0f);
    EXPECT_EQ(heard_.regions[0].bottom, 8191.0f);
    // The library is given an empty rectangle for the whole picture, while the signal above says 0
    // to 8191 for the same thing.
    EXPECT_EQ(ShownRect(), (std::vector<int>{0, 0, 0, 0}));
    // Armed is still switched on: the next drag would draw a new band instead of panning.
    EXPECT_EQ(Operator()->CurrentState(), CLocalEnlargeOP::Armed);
    ShowFrame();
    EXPECT_TRUE(Near(WindowPixel(690, 10), Quarter(690, 10))) << "the whole picture again";

    players.players.clear();
    EXPECT_FALSE(Call("ResetEnlargingArea", params).asBool()) << "no active player";
}

TEST_F(LocalEnlargeTest, TheWheelZoomsAboutThePointerDownToATwentiethAndBack) {
    ASSERT_TRUE(Activate());
    Wheel(352, 288, -120);
    // 632 x 516 with the pointer in the middle: 316 to each side of 352 and 258 to each side of
    // 288. That is slightly under the exact 633.6 x 518.4, since whole pixels are used.
    EXPECT_EQ(ShownRect(), (std::vector<int>{36, 30, 668, 546})) << "0.9 of the window about the pointer";
    Wheel(352, 288, 120);
    // Zooming back out ends on the full pixel rectangle, not on the empty one a reset leaves.
    EXPECT_EQ(ShownRect(), (std::vector<int>{0, 0, 704, 576})) << "the whole picture again";
    // Forty notches are more than enough: even if each took only a tenth of what was left, 0.9 to
    // the power 29 is already below a twentieth.
    for (int i = 0; i < 40; ++i) {
        Wheel(352, 288, -120);
    }
    const std::vector<int> smallest = ShownRect();
    EXPECT_NEAR(smallest[2] - smallest[0], 704 / 20, 2) << "a twentieth of the window";
    Wheel(352, 288, -120);
    EXPECT_EQ(ShownRect(), smallest) << "no further";

    Json::Value params;
    params["nodeIndex"] = 0;
    params["direction"] = 1;
    EXPECT_TRUE(Call("SetMouseWheelZoomDirection", params).asBool());
    // The same notch that made the region smaller above must now make it larger.
    Wheel(352, 288, -120);
    EXPECT_GT(ShownRect()[2] - ShownRect()[0], smallest[2] - smallest[0]) << "the other way round";
}

// The first drag makes the band; once zoomed, the same gesture pans. The width must stay 200
// throughout, so a pan stopped by the picture's edge may not squeeze the region.
TEST_F(LocalEnlargeTest, APanMovesTheShownPartAndNeverLeavesThePicture) {
    ASSERT_TRUE(Activate());
    Drag({Point{100, 100}, Point{120, 110}, Point{300, 150}, Point{300, 150}});
    ASSERT_EQ(ShownRect(), (std::vector<int>{100, 44, 300, 206}));
    // Dragging to the left shows content further right, up to the picture's edge.
    Drag({Point{600, 300}, Point{590, 300}, Point{400, 300}, Point{10, 300}});
    const std::vector<int> moved = ShownRect();
    EXPECT_GT(moved[0], 100);
    EXPECT_LE(moved[2], 704);
    EXPECT_EQ(moved[2] - moved[0], 200);
    // The opposite pan, 690 pixels to the right, is long enough to test the left edge.
    Drag({Point{10, 300}, Point{20, 300}, Point{700, 300}, Point{700, 300}});
    EXPECT_GE(ShownRect()[0], 0);
    EXPECT_EQ(Operator()->CurrentState(), CLocalEnlargeOP::Zoomed);
}

TEST_F(LocalEnlargeTest, ARightPressCancelsTheZoomAndTellsThePage) {
    ASSERT_TRUE(Activate());
    Drag({Point{100, 100}, Point{120, 110}, Point{300, 150}, Point{300, 150}});
    heard_.status.clear();
    Mouse(WM_RBUTTONDOWN, 200, 200);
    EXPECT_EQ(ShownRect(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_FALSE(Operator()->IsEnabled());
    EXPECT_EQ(heard_.status, std::vector<std::string>{"localEnlarge " + std::to_string(windowId_) + " off"});
    // The page is told under both names, once each and with the same indexes.
    for (const char* name : {"LocalEnlargingCancelled", "CancleLocalEnlarge"}) {
        const std::vector<Json::Value> events = Events(name);
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0]["nodeIndex"].asInt(), 0) << name;
        EXPECT_EQ(events[0]["viewIndex"].asInt(), 0) << name;
    }
    ASSERT_NE(zoom_->ZoomButtonOf(windowId_), 0);
}

TEST_F(LocalEnlargeTest, SwitchesNeedAPlayerAndAnnounceEachSuccess) {
    EXPECT_TRUE(Activate());
    EXPECT_TRUE(Activate()) << "already on";
    // Switching on what is already on succeeds and is announced a second time, so listeners must
    // bear repeated "on" messages.
    EXPECT_EQ(heard_.status.size(), 2u) << "announced again";
    EXPECT_TRUE(Call("DeactivateLocalEnlarging", Json::Value(Json::objectValue)).asBool());
    EXPECT_FALSE(Operator()->IsEnabled());

    const int button = zoom_->ZoomButtonOf(windowId_);
    ASSERT_NE(button, 0);
    // The last argument is the button's state before the click and the result its state
    // afterwards: 2 turns into 3 as the zoom goes on, 3 into 2 as it goes off.
    EXPECT_EQ(zoom_->OnZoomButtonClicked(button, 0, 2), 3) << "pressed: the zoom is on";
    EXPECT_TRUE(Operator()->IsEnabled());
    EXPECT_EQ(zoom_->OnZoomButtonClicked(button, 0, 3), 2);
    EXPECT_FALSE(Operator()->IsEnabled());

    players.players.clear();
    heard_.status.clear();
    EXPECT_FALSE(Activate()) << "no active player";
    EXPECT_TRUE(heard_.status.empty());
    // With no player to zoom, the button stays at 2 instead of moving to 3.
    EXPECT_EQ(zoom_->OnZoomButtonClicked(button, 0, 2), 2);
    // Without a player the region asked for is the whole picture, not an empty rectangle.
    const wpRect whole = players_->GetLocalEnlargeRegion(windowId_);
    EXPECT_EQ(whole.right, 8191.0f);
    EXPECT_EQ(whole.bottom, 8191.0f);
}

TEST_F(LocalEnlargeTest, TheFisheyeTakingTheWindowEndsTheZoom) {
    ASSERT_TRUE(Activate());
    // A writable array, because the signal takes a char pointer that isn't const.
    char fisheye[] = "fisheye";
    fisheyeStatus_.Emit(fisheye, windowId_, false);
    EXPECT_TRUE(Operator()->IsEnabled()) << "the fisheye leaving changes nothing";
    EXPECT_TRUE(Events("CancleLocalEnlarge").empty());
    fisheyeStatus_.Emit(fisheye, windowId_, true);
    EXPECT_FALSE(Operator()->IsEnabled());
    // Exactly one of each: the cancel is reported once, and the earlier "off" added nothing.
    EXPECT_EQ(Events("LocalEnlargingCancelled").size(), 1u);
    EXPECT_EQ(Events("CancleLocalEnlarge").size(), 1u);
}

}  // namespace
