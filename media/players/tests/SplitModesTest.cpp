// The split modes over the play library and overlay drawer stand-ins: default layouts, page
// layouts, the library calls and records, drawing, the panorama, and releasing a drawn mode.
#include <memory>
#include <thread>

#include "media/players/CLayoutSplitMode.h"
#include "media/players/COnePlusFiveSplitMode.h"
#include "media/players/COnePlusOneSplitMode.h"
#include "media/players/COnePlusThreeSplitMode.h"
#include "media/players/COnePlusThreeUDSplitMode.h"
#include "media/players/CPanoSplitMode.h"
#include "media/players/CSplitModeFactory.h"
#include "media/players/tests/SplitHost.h"

namespace {

using Avcore::CLayoutSplitMode;
using SplitTesting::kPlayer;
using SplitTesting::kWindow;

// After a Release the tests call RunTasks where a deletion may have been handed over from another
// thread, so that the old mode is gone before the next one is made.
class SplitModesTest : public SplitTesting::SplitHost {
  protected:
    // A mode of the factory; released (and so deleted) by the test.
    Avcore::ISplitMode* Make(const char* name) {
        // The factory is a temporary that the mode outlives. An unknown name gives null.
        return Avcore::CSplitModeFactory().Create(name, &context_, kWindow, kPlayer);
    }
    static Json::Value Layout(const char* text) {
        Json::Value value;
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(Foundation::ParseJson(text, value));
        return value;
    }
};

struct DefaultLayoutCase {
    const char* mode;
    // The number that the play library must hold after Apply.
    int splitMode;
    // The place of the full view on the grid from 0 to 8191. The sources are shares of this
    // rectangle, while the destinations lie outside it, in the rest of the grid.
    wpRect area;
    // For OnePlusFive the first source starts at 0.34 x 5460.6665 = 1856.63; for OnePlusThree at
    // 0.255 x 4095.5 = 1044.35.
    std::vector<wpRect> sources;  // as the Part's table gives them (grid)
    std::vector<wpRect> destinations;
};

// The tables in the single-precision values they name: 2 x 8191 / 3 is 5460.6665, 8191 / 3 is
// 2730.3333, and the shares 0.0066667, 0.3266667, 0.6733333 and 0.9933333 are 0.02 / 3, 0.98 / 3,
// 2.02 / 3 and 2.98 / 3.
const DefaultLayoutCase kDefaultLayouts[] = {
    {"OnePlusFive",
     2,
     {0, 0, 5460.6665f, 5460.6665f},
     {{0.34f * 5460.6665f, 0.02f / 3 * 5460.6665f, 0.66f * 5460.6665f, 0.98f / 3 * 5460.6665f},
      {0.09f * 5460.6665f, 0.34f * 5460.6665f, 0.41f * 5460.6665f, 0.66f * 5460.6665f},
      {0.59f * 5460.6665f, 0.34f * 5460.6665f, 0.91f * 5460.6665f, 0.66f * 5460.6665f},
      {0.09f * 5460.6665f, 2.02f / 3 * 5460.6665f, 0.41f * 5460.6665f, 2.98f / 3 * 5460.6665f},
      {0.59f * 5460.6665f, 2.02f / 3 * 5460.6665f, 0.91f * 5460.6665f, 2.98f / 3 * 5460.6665f}},
     {{5460.6665f, 0, 8191, 2730.3333f},
      {5460.6665f, 2730.3333f, 8191, 5460.6665f},
      {0, 5460.6665f, 2730.3333f, 8191},
      {2730.3333f, 5460.6665f, 5460.6665f, 8191},
      {5460.6665f, 5460.6665f, 8191, 8191}}},
    {"OnePlusOne",
     7,
     {0, 0, 8191, 5460.6665f},
     {{0.25f * 8191, 0.25f * 5460.6665f, 0.75f * 8191, 0.75f * 5460.6665f}},
     {{2730.3333f, 5460.6665f, 5460.6665f, 8191}}},
    {"OnePlusThree",
     1,
     {0, 0, 4095.5f, 4095.5f},
     {{0.255f * 4095.5f, 0.005f * 4095.5f, 0.745f * 4095.5f, 0.495f * 4095.5f},
      {0.005f * 4095.5f, 0.505f * 4095.5f, 0.495f * 4095.5f, 0.995f * 4095.5f},
      {0.505f * 4095.5f, 0.505f * 4095.5f, 0.995f * 4095.5f, 0.995f * 4095.5f}},
     {{4095.5f, 0, 8191, 4095.5f}, {0, 4095.5f, 4095.5f, 8191}, {4095.5f, 4095.5f, 8191, 8191}}},
    {"OnePlusThreeUD",
     8,
     {0, 0, 8191, 5460.6665f},
     {{0.255f * 8191, 0.005f * 5460.6665f, 0.745f * 8191, 0.495f * 5460.6665f},
      {0.005f * 8191, 0.505f * 5460.6665f, 0.495f * 8191, 0.995f * 5460.6665f},
      {0.505f * 8191, 0.505f * 5460.6665f, 0.995f * 8191, 0.995f * 5460.6665f}},
     {{0, 5460.6665f, 2730.3333f, 8191}, {2730.3333f, 5460.6665f, 5460.6665f, 8191}, {5460.6665f, 5460.6665f, 8191, 8191}}},
};

// Allows four steps of single precision per edge, about 0.002 near 5460, so the order of
// multiplying and dividing does not matter but a wrong share does.
void ExpectRect(const wpRect& got, const wpRect& want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.left, want.left) << what;
    EXPECT_FLOAT_EQ(got.top, want.top) << what;
    EXPECT_FLOAT_EQ(got.right, want.right) << what;
    EXPECT_FLOAT_EQ(got.bottom, want.bottom) << what;
}

TEST_F(SplitModesTest, DefaultLayoutsComeOutAsTheTablesSay) {
    for (const DefaultLayoutCase& c : kDefaultLayouts) {
        SCOPED_TRACE(c.mode);
        // Area and Helper are reached through CLayoutSplitMode. The check below fails both for a
        // name the factory does not know and for a mode of another class.
        auto* mode = dynamic_cast<CLayoutSplitMode*>(Make(c.mode));
        ASSERT_NE(mode, nullptr);
        ASSERT_TRUE(mode->Apply());
        ExpectRect(mode->Area(), c.area, "full-view area");
        const auto subViews = mode->Helper().SubViews();
        // Must stop the test on a mismatch, since the loop indexes both tables by the mode's own
        // count.
        ASSERT_EQ(subViews.size(), c.sources.size());
        for (size_t i = 0; i < subViews.size(); ++i) {
            ExpectRect(subViews[i].source, c.sources[i], "source " + std::to_string(i));
            ExpectRect(subViews[i].destination, c.destinations[i], "destination " + std::to_string(i));
            EXPECT_TRUE(subViews[i].fixed);
            EXPECT_FALSE(subViews[i].expired);
        }
        EXPECT_EQ(Port().splitMode, c.splitMode);
        mode->Release();
        RunTasks();
    }
    // Ties the rounded constants of the table to the thirds they stand for: 16382 / 3 is
    // 5460.66667, and the nearest float is 5460.66650.
    EXPECT_FLOAT_EQ(2 * 8191.0f / 3, 5460.6665f);
    EXPECT_FLOAT_EQ(8191.0f / 3, 2730.3333f);
    // Needs a tolerance: 0.0066667 is about 3e-8 away from 0.02 / 3, which is more than
    // EXPECT_FLOAT_EQ accepts for so small a number.
    EXPECT_NEAR(0.02f / 3, 0.0066667f, 1e-7);
    EXPECT_NEAR(2.98f / 3, 0.9933333f, 1e-7);
}

TEST_F(SplitModesTest, PageLayoutsFallBackToTheDefaultAsAWhole) {
    // A mode built directly and never applied, just to read its defaults. In each pair the first
    // rectangle is the source and the second the destination.
    const auto defaults = Avcore::COnePlusFiveSplitMode(&context_, kWindow, kPlayer).DefaultSubViews();
    {
        // Four elements for five sub-views: the default layout.
        auto* mode = dynamic_cast<CLayoutSplitMode*>(Make("OnePlusFive"));
        // A layout that does not fit is no error: ApplyParam still succeeds. Had the page's
        // elements been used, the first source would be 0, 0, 100, 100.
        ASSERT_TRUE(mode->ApplyParam(Layout("[[0,0,100,100],[0,0,100,100],[0,0,100,100],[0,0,100,100]]")));
        const auto subViews = mode->Helper().SubViews();
        ExpectRect(subViews[0].source, defaults[0].first, "first");
        ExpectRect(subViews[4].source, defaults[4].first, "last");
        mode->Release();
        RunTasks();
    }
    const auto threeDefaults = Avcore::COnePlusThreeSplitMode(&context_, kWindow, kPlayer).DefaultSubViews();
    {
        // The second element has three numbers: the whole default layout, the first element too.
        auto* mode = dynamic_cast<CLayoutSplitMode*>(Make("OnePlusThree"));
        ASSERT_TRUE(mode->ApplyParam(Layout("[[10,20,300,400],[1,2,3],[10,20,300,400]]")));
        const auto subViews = mode->Helper().SubViews();
        ExpectRect(subViews[0].source, threeDefaults[0].first, "first");
        ExpectRect(subViews[1].source, threeDefaults[1].first, "second");
        mode->Release();
        RunTasks();
    }
    {
        // Three good elements: the page's sources, the default destinations.
        auto* mode = dynamic_cast<CLayoutSplitMode*>(Make("OnePlusThree"));
        // An element needs at least four numbers; the fifth one, 9, is ignored and does not bring
        // the defaults back.
        ASSERT_TRUE(mode->ApplyParam(Layout("[[10,20,300,400],[100,200,1000,2000],[5,6,700,800,9]]")));
        const auto subViews = mode->Helper().SubViews();
        ExpectRect(subViews[0].source, {10, 20, 300, 400}, "first");
        ExpectRect(subViews[2].source, {5, 6, 700, 800}, "third");
        ExpectRect(subViews[2].destination, threeDefaults[2].second, "third destination");
        mode->Release();
        RunTasks();
    }
}

TEST_F(SplitModesTest, RegionsOfTheSubViewsGoToThePlayLibrary) {
    // One plus three over 640 x 480: each source mapped from the full-view area to the picture.
    auto* mode = dynamic_cast<CLayoutSplitMode*>(Make("OnePlusThree"));
    ASSERT_TRUE(mode->ApplyParam(Layout("[[0,0,2047.75,2047.75],[2047.75,2047.75,4095.5,4095.5],[0,0,4095.5,4095.5]]")));
    // The area is 4095.5 wide and high, so 2047.75 is half of it: 320 of 640 and 240 of 480. The
    // record holds the three sources in page order, without their destinations.
    EXPECT_EQ(SplitRecord(), (std::vector<int>{0, 0, 320, 240, 320, 240, 640, 480, 0, 0, 640, 480}));
    // The drawer shows its targets over the full view only: the window's top-left quarter.
    const SketchlaySim::PortState drawer = Drawer();
    EXPECT_EQ(drawer.showTrackType, 0);
    EXPECT_EQ(drawer.trackCallbackSet, 1);
    EXPECT_EQ(std::vector<int>(drawer.displayRegion, drawer.displayRegion + 4), (std::vector<int>{0, 0, 320, 240}));
    mode->Release();
    RunTasks();
    // The release must take the callback off the drawer, which would otherwise call into a deleted
    // mode.
    EXPECT_EQ(Drawer().trackCallbackSet, 0);
}

TEST_F(SplitModesTest, OnePlusOneAndOnePlusThreeUDSendTheirOwnRecords) {
    auto* one = Make("OnePlusOne");
    ASSERT_TRUE(one->ApplyParam(Layout("[[0,0,4095.5,2730.33325]]")));
    // The destination comes first, then the source. 2730.3333 / 8191 x 640 is 213.33 and 5460.6665
    // / 8191 x 640 is 426.67; both are cut, not rounded, to 213 and 426. The source is half of the
    // area each way, so 320 x 240.
    EXPECT_EQ(SplitRecord(), (std::vector<int>{213, 320, 426, 480, 0, 0, 320, 240}));
    one->Release();
    RunTasks();
    auto* below = Make("OnePlusThreeUD");
    ASSERT_TRUE(below->ApplyParam(Layout("[[0,0,8191,5460.6665],[0,0,4095.5,2730.33325],[4095.5,0,8191,5460.6665]]")));
    // Here the full view leads the record: 5460.6665 of 8191 is two thirds, 320 of 480 pixels. The
    // three sources follow, each scaled from the area to the whole picture.
    EXPECT_EQ(SplitRecord(), (std::vector<int>{0, 0, 640, 320, 0, 0, 640, 480, 0, 0, 320, 240, 320, 0, 640, 480}));
    below->Release();
    RunTasks();
}

TEST_F(SplitModesTest, LibraryLaidModesAndTheOriginalPicture) {
    auto* six = Make("OnePlusSix");
    // One element is too few for this mode, yet the call succeeds and the record has its full 24
    // numbers, six regions of four.
    ASSERT_TRUE(six->ApplyParam(Layout("[[1,2,3,4]]")));
    EXPECT_EQ(Port().splitMode, 5);
    EXPECT_EQ(SplitRecord().size(), 24u);
    EXPECT_TRUE(six->SetTrackMode(1));
    six->Release();
    auto* original = Make("Original");
    ASSERT_TRUE(original->Apply());
    EXPECT_EQ(Port().splitMode, 0);
    const SketchlaySim::PortState drawer = Drawer();
    // With no sub-views beside it the picture takes the whole window, so the drawer's region does
    // too.
    EXPECT_EQ(std::vector<int>(drawer.displayRegion, drawer.displayRegion + 4), (std::vector<int>{0, 0, 640, 480}));
    EXPECT_FALSE(original->EnableOperation(true));
    original->Release();
    // Make still passes kPlayer, so the mode is created; Apply fails because it goes by the player
    // that the manager reports as active.
    players_.activePlayer = -1;
    auto* noPlayer = Make("Original");
    EXPECT_FALSE(noPlayer->Apply());
    noPlayer->Release();
}

TEST_F(SplitModesTest, OnePlusFiveDrawsItsLinesAndTheSubViewFrames) {
    auto* mode = Make("OnePlusFive");
    ASSERT_TRUE(mode->Apply());
    // Drops whatever Apply may have drawn, so that the indexes below count from the emitted draw.
    display_.renderer.Take();
    players_.draw.Emit(kWindow, players_.port, nullptr);
    const std::vector<SplitTesting::Drawn> drawn = display_.renderer.Take();
    // The window's frame and four separator lines in grey, 1 pixel wide.
    ASSERT_GE(drawn.size(), 5u);
    EXPECT_EQ(drawn[0].what, "rect");
    EXPECT_FLOAT_EQ(drawn[0].to.x, 640);
    EXPECT_FLOAT_EQ(drawn[0].colour.red, 65);
    EXPECT_EQ(drawn[1].what, "line");
    // The separators run along the edges of the full view: x = 426.67 and y = 320.
    EXPECT_FLOAT_EQ(drawn[1].from.x, 640.0f * 2 / 3);
    EXPECT_FLOAT_EQ(drawn[2].from.y, 480.0f * 2 / 3);
    // Then the current sub-view (1 at the start) framed 4 wide in its colour where it is shown.
    EXPECT_EQ(drawn[5].what, "rect");
    EXPECT_FLOAT_EQ(drawn[5].width, 4.0f);
    EXPECT_FLOAT_EQ(drawn[5].colour.red, 198);
    // The first sub-view's destination starts at 5460.6665 on the grid, again 426.67 pixels. The
    // way through the grid costs some precision, hence the tolerance.
    EXPECT_NEAR(drawn[5].from.x, 5460.6665f * 640 / 8191, 0.01);
    // Every fixed sub-view's source: five frames, the current one with four corner squares.
    EXPECT_EQ(drawn.size(), 5u + 1u + 5u + 4u);
    // Another window's draw is not this mode's.
    players_.draw.Emit(kWindow + 2, players_.port, nullptr);
    // The fake hands this draw to the mode too, so an empty record shows that the mode itself
    // turned it down.
    EXPECT_TRUE(display_.renderer.Take().empty());
    mode->Release();
    RunTasks();
}

// A draw in progress holds the mode: the release stops its sub-views at once and deletes it once
// that draw is over, on the component thread.
TEST_F(SplitModesTest, ReleasingADrawnModeDeletesItOnlyAfterItsDrawHandlerIsDisconnected) {
    auto* mode = Make("OnePlusThree");
    ASSERT_TRUE(mode->Apply());
    // Has to come before the thread starts, or the draw could be over before anything holds it.
    display_.renderer.HoldLines(true);
    std::thread drawing([&] { players_.draw.Emit(kWindow, players_.port, nullptr); });
    display_.renderer.WaitInLine();
    // Throws away what was drawn ahead of the held line, so the count after the join covers the
    // rest of the draw only.
    display_.renderer.Take();
    // Must return while the draw is still held: if it waited for the draw, the test would hang,
    // since the hold is lifted only further down.
    mode->Release();
    RunTasks();
    EXPECT_EQ(Drawer().trackCallbackSet, 0) << "the sub-views stop with the release";
    EXPECT_EQ(PendingTasks(), 0u) << "the mode is still there while its draw runs";
    display_.renderer.HoldLines(false);
    // Joined before the queue is looked at, because the deletion is posted from this thread as its
    // draw ends.
    drawing.join();
    EXPECT_EQ(display_.renderer.Take().size(), 2u) << "the draw in progress finished its lines";
    EXPECT_EQ(PendingTasks(), 1u) << "the drawing thread hands the deletion over";
    RunTasks();
    EXPECT_EQ(players_.draw.SlotCount(), 0u);
}

TEST_F(SplitModesTest, PanoramaTurnsByThePointersMoveInPicturePixels) {
    // Set before the mode is made, as the record is checked even before Apply. A picture 1280 wide
    // in a window 640 wide makes one pointer pixel two picture pixels.
    players_.width = 1280;
    players_.height = 360;
    auto* pano = dynamic_cast<Avcore::CPanoSplitMode*>(Make("Pano"));
    ASSERT_NE(pano, nullptr);
    // Two regions of four numbers. With no turn yet, the first is the whole picture and the second
    // has no width.
    EXPECT_EQ(std::vector<int>(pano->Record(), pano->Record() + 8), (std::vector<int>{0, 0, 1280, 360, 0, 0, 0, 360}));
    ASSERT_TRUE(pano->Apply());
    EXPECT_EQ(Port().splitMode, 6);
    ASSERT_EQ(winEvents_.handlers.size(), 1u);
    WinEventArgs press = Event(5, 100, 50);
    int primary = 0;
    int secondary = 0;
    EXPECT_TRUE(pano->AcceptLButtonDown(0, &press, &primary, &secondary));
    EXPECT_EQ(primary, 4);
    EXPECT_EQ(secondary, 1);
    // The first move is measured from this press, at x = 100.
    pano->OnLButtonDown(&press, 0);
    WinEventArgs move = Event(10, 110, 50);
    EXPECT_EQ(pano->OnMouseMove(&move, 0), 1);
    EXPECT_EQ(pano->Offset(), 20);
    // (110 - 100) x 1280 / 640 = 20. The first region is the strip of 20 pixels at the right end,
    // from 1280 - 20 = 1260; the second starts at the left edge and ends 4 past that point, at
    // 1264.
    EXPECT_EQ(SplitRecord(), (std::vector<int>{1260, 0, 1280, 360, 0, 0, 1264, 360}));
    // Back by 15 pixels: -30 picture pixels from 20 is -10, cut to -8.
    WinEventArgs back = Event(10, 95, 50);
    pano->OnMouseMove(&back, 0);
    EXPECT_EQ(pano->Offset(), -8);
    // With a negative offset the first region starts at 8, the offset without its sign, and the
    // second again ends 4 further on, at 12.
    EXPECT_EQ(SplitRecord(), (std::vector<int>{8, 0, 1280, 360, 0, 0, 12, 360}));
    pano->Release();
    // The handler is gone as soon as Release returns, with no tasks run in between.
    EXPECT_TRUE(winEvents_.handlers.empty());
}

TEST_F(SplitModesTest, TheFactoryKnowsTheEightNames) {
    for (const char* name :
         {"OnePlusFive", "OnePlusOne", "OnePlusSix", "OnePlusThreeEx", "OnePlusThree", "OnePlusThreeUD", "Original", "Pano"}) {
        Avcore::ISplitMode* mode = Make(name);
        ASSERT_NE(mode, nullptr) << name;
        // None of these modes was applied, so Release must also cope with a mode that has
        // connected nothing.
        mode->Release();
    }
    // An unknown name gives null, not some default mode.
    EXPECT_EQ(Make("OnePlusTwo"), nullptr);
}

}  // namespace
