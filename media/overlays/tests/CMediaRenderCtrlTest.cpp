// The media layout control over the multi-window display and the window library stand-in: its page
// methods, the pictures it draws into the window, clicks and double clicks on the wall, the
// coalesced repaints (the timer set is a small fake whose ticks the tests run), and the wall over
// the frames of a player in the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "media/core/tests/PageWorkerHold.h"
#include "media/core/tests/QueuedPageWorker.h"
#include "media/overlays/CMediaRenderCtrl.h"
#include "media/players/CPlayerMgr.h"
#include "media/players/tests/DisplayHost.h"
#include "platform/DrawingContext.h"
#include "platform/Raster.h"
#include "platform/RunFolder.h"
#include "platform/Windows.h"

namespace {

// Fully saturated colours, one for each test picture, so an exact pixel comparison tells which
// picture a pane shows. kBackground is what a pane without a picture must show.
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);
constexpr platform::ColorRef kGreen = platform::rgb(0, 255, 0);
constexpr platform::ColorRef kBlue = platform::rgb(0, 0, 255);
constexpr platform::ColorRef kYellow = platform::rgb(255, 255, 0);
constexpr platform::ColorRef kBackground = platform::rgb(20, 20, 20);

// Timers that run when the test ticks them.
struct FakeTimers {
    // Ids start at 1, so 0 is never handed out. The interval is only recorded for the tests to
    // check; nothing here waits for it. The handler is copied, so the caller's object needn't live
    // on.
    uint64_t Add(uint64_t interval, const Partsdeck::ITimerSet::Handler* handler) {
        const uint64_t id = ++next;
        timers[id] = {interval, *handler};
        return id;
    }
    bool Kill(uint64_t id) { return timers.erase(id) != 0; }
    // Runs each timer once, whatever its interval. The handler is copied and the iterator moved on
    // before the call, because a handler may kill its own timer and so erase the entry it was
    // started from. A result of -1 ends the timer; erasing an id that is already gone does
    // nothing.
    void Tick() {
        for (auto it = timers.begin(); it != timers.end();) {
            const uint64_t id = it->first;
            auto handler = it->second.second;
            ++it;
            if (handler(id) == -1) {
                timers.erase(id);
            }
        }
    }
    // Id to interval and handler. Being ordered by id, a tick runs the timers in the order they
    // were added.
    std::map<uint64_t, std::pair<uint64_t, Partsdeck::ITimerSet::Handler>> timers;
    uint64_t next = 0;
};

// Drives the control as a page and a user would: JSON calls through the helpers, mouse messages at
// window points, and pixels read back from the window's raster. Nothing repaints by timer unless a
// test calls Repaint, which makes pending redraws something a test can check before and after.
class CMediaRenderCtrlTest : public WindowsTesting::DisplayHost {
  protected:
    // Read by SetUp, so a derived fixture has to change it in its constructor.
    int windowCount_ = 1;
    void LoadObjects() override {
        // The fake is bound before the control is loaded, so no timer of the control can reach
        // anything else.
        timers_->AddTimer.bind(&fakeTimers_, &FakeTimers::Add);
        timers_->KillTimer.bind(&fakeTimers_, &FakeTimers::Kill);
        ctrl_ = Load<Avcore::CMediaRenderCtrl>();
    }
    void SetUp() override {
        DisplayHost::SetUp();
        CreateDisplay(windowCount_);
        windowId_ = Window(0).windowId;
        const char* colours[] = {"red", "green", "blue", "yellow"};
        const platform::ColorRef values[] = {kRed, kGreen, kBlue, kYellow};
        // Writes one plain 60 x 40 picture for each colour; pictures_[i] has the colour values[i],
        // an order the tests rely on.
        for (int i = 0; i < 4; ++i) {
            pictures_.push_back(folder_.File(std::string(colours[i]) + ".png"));
            platform::Raster picture(60, 40);
            picture.fill(values[i]);
            ASSERT_TRUE(picture.savePng(pictures_.back()));
        }
    }
    void TearDown() override { DisplayHost::TearDown(); }

    // Returns the raw JSON answer, so a test can compare it with true or false directly.
    Json::Value Enable(const std::string& page, int node = 0) {
        Json::Value params;
        params["page"] = page;
        params["node"] = node;
        return Call("EnableRenderViewLayout", params);
    }
    Json::Value CallWith(const std::string& method, const char* name, int value) {
        Json::Value params;
        params[name] = value;
        return Call(method, params);
    }
    // The data travels as text. A string is passed on unchanged, which lets a test send broken or
    // empty JSON; anything else is serialized first.
    Json::Value Display(const std::string& method, const Json::Value& data, int node = 0) {
        Json::Value params;
        params["node"] = node;
        params["data"] = data.isString() ? data.asString() : Foundation::WriteFastJson(data);
        return Call(method, params);
    }
    // A group of five items: the pane's picture and the information line.
    Json::Value Group(int index, const std::string& picture) {
        // Item 0 goes to the pane named by Index, items 1 to 4 to the information line, places 26
        // to 29 of the description. The picture appears twice, in the pane and at place 27, and
        // the tests that count decoded pictures depend on that.
        Json::Value group(Json::arrayValue);
        group[0]["Index"] = index;
        group[0]["Media"] = picture;
        group[1]["Media"] = "12:00:01";
        group[2]["Media"] = picture;
        group[3]["Media"] = "Gate 3";
        group[4]["Media"] = "Alarm";
        group[4]["Param"]["FGColor"][0] = "#FF0000";
        return group;
    }
    // A Multi page with a wall of (index + 1)^2 panes, drawn once.
    void Wall(int index) {
        // The maximum has to come before the index: a newly bound page has one check box, so an
        // index of 1 would be refused. The closing repaint leaves no redraw pending, so later
        // checks of RedrawPending see only what the test itself caused.
        ASSERT_EQ(Enable("Multi"), true);
        ASSERT_EQ(CallWith("SetMaxNumOfMultiView", "num", 5), true);
        ASSERT_EQ(CallWith("SetCurIndexOfMultiView", "index", index), true);
        Repaint();
    }
    // The tick comes first, as it turns a pending redraw into work for the window; pumping then
    // delivers the messages that result.
    void Repaint() {
        fakeTimers_.Tick();
        WindowsTesting::PumpMessages();
    }
    platform::ColorRef Pixel(int x, int y) {
        // The raster is locked while it is read, since frames may be painted on another thread.
        // The mask leaves the three colour bytes. Without a raster the result is 0, black, which
        // matches none of the test colours.
        auto lock = platform::Windows::lockRaster(display_->GetWindowHandle(windowId_));
        return lock ? lock->raster().pixel(x, y) & 0xFFFFFF : 0;
    }
    // A mouse message at a point of the video window's own area.
    void MouseAt(std::uint32_t message, int x, int y) {
        // Click is given screen coordinates, so the window's point is converted first.
        platform::Point point{x, y};
        platform::Windows::clientToScreen(display_->GetWindowHandle(windowId_), point);
        Click(message, point.x, point.y);
    }
    // The centre of a wall cell, in the window's own pixels.
    std::pair<int, int> CellCentre(int row, int column) {
        // Works only for a cell the current wall shows; for any other the expectation fails and
        // names the row and column.
        wpRect cell{};
        EXPECT_TRUE(ctrl_->Layout()->CellRect(row, column, cell)) << row << ", " << column;
        return {static_cast<int>((cell.left + cell.right) / 2),
                static_cast<int>((cell.top + cell.bottom) / 2)};
    }
    // An x inside a 60-pixel picture of the page: those are drawn from 1/8 of the pane's width.
    static int InPicture(const wpRect& cell) {
        // For a pane from x = 320 to 640 this gives 320 + 40 + 20 = 380, a third of the way into a
        // picture drawn from 360 to 420, clear of its edges.
        return static_cast<int>(cell.left + (cell.right - cell.left) / 8 + 20);
    }
    // Places 0 to 24 are the panes of the largest wall, 25 is the check boxes and 26 to 29 the
    // information line.
    const Json::Value& ItemAt(int index) { return ctrl_->Description()["Data"][index]; }

    FakeTimers fakeTimers_;
    Avcore::CMediaRenderCtrl* ctrl_ = nullptr;
    int windowId_ = 0;
    const platform::RunFolder folder_{"media-wall"};
    std::vector<std::string> pictures_;
};

TEST_F(CMediaRenderCtrlTest, BindingAPageAndWhatIsRefused) {
    // Four different refusals: no page name, a negative node, a node without a window and a page
    // name that isn't known.
    EXPECT_EQ(Enable(""), false);
    EXPECT_EQ(Enable("Multi", -1), false);
    EXPECT_EQ(Enable("Multi", 1), false) << "only one window is shown";
    EXPECT_EQ(Enable("Gallery"), false);
    EXPECT_TRUE(ctrl_->Page().empty()) << "a failed binding is undone";

    ASSERT_EQ(Enable("Multi"), true);
    EXPECT_EQ(fakeTimers_.timers.size(), 1u) << "the 30 ms repaint timer";
    EXPECT_EQ(fakeTimers_.timers.begin()->second.first, 30u);
    EXPECT_TRUE(ctrl_->RedrawPending());
    Repaint();
    EXPECT_FALSE(ctrl_->RedrawPending());
    // Binding again what is already bound succeeds without a redraw, so a page may repeat the call
    // freely.
    EXPECT_EQ(Enable("Multi"), true) << "the bound page again";
    EXPECT_FALSE(ctrl_->RedrawPending()) << "changes nothing";
    EXPECT_EQ(ItemAt(25)["Type"], "CheckBox");
    EXPECT_EQ(ItemAt(25)["Media"], "0");
    // Panes outside the current wall keep their place in the description and are marked by row -1.
    EXPECT_EQ(ItemAt(3)["Row"], -1) << "a 1 x 1 wall shows pane 0 only";

    // A refused page leaves the wall shown as it was.
    for (const char* refused : {"Gallery", "", "multi"}) {
        EXPECT_EQ(Enable(refused), false) << refused;
        EXPECT_EQ(ctrl_->Page(), "Multi") << refused;
        EXPECT_EQ(ItemAt(25)["Type"], "CheckBox") << refused;
        EXPECT_FALSE(ctrl_->RedrawPending()) << refused;
    }

    EXPECT_EQ(Call("UnableRenderViewLayout", Json::Value()), true);
    EXPECT_TRUE(ctrl_->Page().empty());
    // Unbinding twice succeeds both times.
    EXPECT_EQ(Call("UnableRenderViewLayout", Json::Value()), true);
    EXPECT_EQ(Call("DisplayDefaultRender", Json::Value()), false);
}

class CMediaRenderCtrlFourWindowsTest : public CMediaRenderCtrlTest {
  protected:
    // Set in the constructor, because SetUp creates the display with this number.
    CMediaRenderCtrlFourWindowsTest() { windowCount_ = 4; }
};

TEST_F(CMediaRenderCtrlFourWindowsTest, TheBoundPageForAnotherWindowMovesTheWallThere) {
    ASSERT_EQ(Enable("Multi", 1), true);
    EXPECT_EQ(ctrl_->BoundWindow(), Window(1).windowId);
    Repaint();
    // Only page and node together make a repeated binding. The same page for node 2 below is a
    // real change: the window moves and a redraw is pending.
    EXPECT_EQ(Enable("Multi", 1), true) << "the same page and window";
    EXPECT_FALSE(ctrl_->RedrawPending()) << "changes nothing";
    ASSERT_EQ(Enable("Multi", 2), true);
    EXPECT_EQ(ctrl_->BoundWindow(), Window(2).windowId);
    EXPECT_EQ(ctrl_->Page(), "Multi");
    EXPECT_TRUE(ctrl_->RedrawPending());
}

TEST_F(CMediaRenderCtrlTest, WallSizesFollowTheCheckBoxCount) {
    EXPECT_EQ(CallWith("SetCurIndexOfMultiView", "index", 0), false) << "no layout yet";
    ASSERT_EQ(Enable("Multi"), true);
    // From 1 to 5 boxes are allowed; 6 and 0 are just outside.
    EXPECT_EQ(CallWith("SetMaxNumOfMultiView", "num", 6), false);
    EXPECT_EQ(CallWith("SetMaxNumOfMultiView", "num", 0), false);
    EXPECT_EQ(CallWith("SetCurIndexOfMultiView", "index", -1), false);
    EXPECT_EQ(CallWith("SetCurIndexOfMultiView", "index", 1), false) << "beyond the one box";
    ASSERT_EQ(CallWith("SetMaxNumOfMultiView", "num", 5), true);
    // The index starts at 0, so 4 is the fifth box and a wall of 5 x 5. Its last pane, 24, lies in
    // row 4.
    ASSERT_EQ(CallWith("SetCurIndexOfMultiView", "index", 4), true);
    wpRect cell{};
    EXPECT_TRUE(ctrl_->Layout()->CellRect(4, 4, cell));
    EXPECT_EQ(ItemAt(24)["Row"], 4);

    ASSERT_EQ(CallWith("SetMaxNumOfMultiView", "num", 3), true);
    // The old index 4 no longer has a box, so the wall falls back to the last one left, index 2.
    EXPECT_EQ(ctrl_->WallIndex(), 2) << "a wall of 3 x 3";
    EXPECT_TRUE(ctrl_->Layout()->CellRect(2, 2, cell));
    EXPECT_FALSE(ctrl_->Layout()->CellRect(3, 3, cell));
    // Pane 9 is the first that a wall of nine panes, 0 to 8, doesn't show.
    EXPECT_EQ(ItemAt(9)["Row"], -1);
    EXPECT_EQ(ItemAt(25)["Param"]["Max"], 3);
    EXPECT_EQ(ItemAt(25)["Media"], "2");
}

// Three results are told apart: 0 for accepted data, -1 when page, node or an empty text rules the
// call out, and -2 when the data itself has the wrong shape.
TEST_F(CMediaRenderCtrlTest, DisplayMethodsCheckThePageAndTheShapeOfTheData) {
    ASSERT_EQ(Enable("Preview"), true);
    Json::Value four(Json::arrayValue);
    for (int i = 0; i < 4; ++i) {
        four[i]["Media"] = "x";
    }
    // Four items are one short of a group.
    EXPECT_EQ(Display("DisplayMediaByRuleOnPreview", four), -2);
    EXPECT_EQ(Display("DisplayMediaByRuleOnPreview", Json::Value("[1, 2")), -2);
    EXPECT_EQ(Display("DisplayMediaByRuleOnPreview", Json::Value("")), -1);
    EXPECT_EQ(Display("DisplayMediaByRuleOnPreview", Group(0, pictures_[0]), 3), -1) << "another node";
    EXPECT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(0, pictures_[0])), -1) << "not a Multi page";
    // Accepting a group also fills in what the data left out, such as types, alignment and mode,
    // as the checks below show.
    ASSERT_EQ(Display("DisplayMediaByRuleOnPreview", Group(0, pictures_[0])), 0);
    EXPECT_EQ(ItemAt(0)["Media"], pictures_[0]);
    EXPECT_EQ(ItemAt(0)["Param"]["Align"], 1);
    EXPECT_EQ(ItemAt(26)["Type"], "PlainText");
    EXPECT_EQ(ItemAt(27)["Param"]["Mode"], 1);
    EXPECT_EQ(ItemAt(29)["Type"], "SolidBox");
    EXPECT_EQ(ItemAt(29)["Param"]["FGColor"][0], "#FF0000");

    ASSERT_EQ(Enable("Multi"), true);
    EXPECT_EQ(Display("DisplayMediaByRuleOnPreview", Group(0, pictures_[0])), -1) << "on a Multi page";
    // 25 is the place of the check boxes, one past the last pane.
    EXPECT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(25, pictures_[0])), -2) << "not a pane";
    EXPECT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(-1, pictures_[0])), -2);
    EXPECT_EQ(Display("DisplayMultiGroupMediaOnMulti", Json::Value("{}")), -2);
    Json::Value groups(Json::arrayValue);
    groups.append(Group(1, pictures_[1]));
    // An entry that isn't a group is skipped: the call still returns 0, and the group after it
    // takes effect.
    groups.append(Json::Value("not a group"));
    groups.append(Group(2, pictures_[2]));
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    EXPECT_EQ(ItemAt(1)["Media"], pictures_[1]);
    EXPECT_EQ(ItemAt(2)["Media"], pictures_[2]);
    EXPECT_EQ(ItemAt(27)["Media"], pictures_[2]) << "the information line of the last group";
}

TEST_F(CMediaRenderCtrlTest, AWallOfPicturesIsDrawnAndAPaneUpdateRepaintsOnlyItsPane) {
    Wall(1);
    Json::Value groups(Json::arrayValue);
    for (int pane = 0; pane < 3; ++pane) {
        groups.append(Group(pane, pictures_[pane]));
    }
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    Repaint();
    // Pictures of the page lie in the middle three quarters of their panes, from the top; a pane
    // without one shows the background.
    const platform::ColorRef expected[] = {kRed, kGreen, kBlue, kBackground};
    // Panes are numbered row by row: pane 2 of a 2 x 2 wall is row 1, column 0.
    for (int pane = 0; pane < 4; ++pane) {
        wpRect cell{};
        ASSERT_TRUE(ctrl_->Layout()->CellRect(pane / 2, pane % 2, cell));
        EXPECT_EQ(Pixel(InPicture(cell), static_cast<int>(cell.top) + 20), expected[pane]) << "pane " << pane;
    }
    ASSERT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(3, pictures_[3])), 0);
    EXPECT_FALSE(ctrl_->RedrawPending()) << "a pane update repaints at once, without the timer";
    wpRect cell{};
    ASSERT_TRUE(ctrl_->Layout()->CellRect(1, 1, cell));
    // Read without a Repaint in between, because the update has already painted its pane.
    EXPECT_EQ(Pixel(InPicture(cell), static_cast<int>(cell.top) + 20), kYellow);
    ASSERT_TRUE(ctrl_->Layout()->CellRect(0, 0, cell));
    EXPECT_EQ(Pixel(InPicture(cell), static_cast<int>(cell.top) + 20), kRed) << "the other panes stay";
}

TEST_F(CMediaRenderCtrlTest, AClickInRowOneColumnTwoOfAThreeByThreeWallSelectsPaneFive) {
    Wall(2);
    // Removes earlier events, so that the count of one below belongs to the click.
    ClearTexts();
    const auto [x, y] = CellCentre(1, 2);
    MouseAt(platform::WM_LBUTTONDOWN, x, y);
    // Row 1 of three columns starts at pane 3, and column 2 makes it 5.
    ASSERT_EQ(Events("PicWallPaneSelect").size(), 1u);
    EXPECT_EQ(Foundation::WriteFastJson(Events("PicWallPaneSelect")[0]), "{\"SelectIndex\":5}\n");
    EXPECT_EQ(ctrl_->SelectedPane(), 5);
    // Mode 2 marks the selected pane, 0 one that isn't selected.
    EXPECT_EQ(ItemAt(5)["Param"]["Mode"], 2);
    EXPECT_EQ(ItemAt(4)["Param"]["Mode"], 0);
    Repaint();
    wpRect cell{};
    ASSERT_TRUE(ctrl_->Layout()->CellRect(1, 2, cell));
    // On the cell's very left edge, outside the area for pictures, so the green can only come from
    // the selection frame. No picture was put on this wall.
    EXPECT_EQ(Pixel(static_cast<int>(cell.left), static_cast<int>(cell.top) + 30), kGreen) << "its frame";
}

TEST_F(CMediaRenderCtrlTest, ACheckBoxClickChangesTheWall) {
    Wall(2);
    ClearTexts();
    const Avcore::CCheckBoxRender* boxes = ctrl_->CheckBoxCopy();
    ASSERT_NE(boxes, nullptr);
    // The second box, so index 1 and a wall of 2 x 2.
    const Panekit::wpPoint corner = boxes->BoxCorners().at(1);
    MouseAt(platform::WM_LBUTTONDOWN, static_cast<int>(corner.x + boxes->BoxSide() / 2),
            static_cast<int>(corner.y + boxes->BoxSide() + 10));
    ASSERT_EQ(Events("PicWallNumPane").size(), 1u);
    EXPECT_EQ(Events("PicWallNumPane")[0]["SelectNum"], 1);
    EXPECT_EQ(ctrl_->WallIndex(), 1);
    // A click taken by the check boxes must not select the pane beneath it as well.
    EXPECT_TRUE(Events("PicWallPaneSelect").empty());
}

TEST_F(CMediaRenderCtrlTest, DoubleClicksOnATwoByTwoWallCycleWallEnlargedPaneFullScreen) {
    Wall(1);
    const auto [x, y] = CellCentre(1, 1);
    // The single press selects pane 3, which is the pane the first double click then enlarges.
    MouseAt(platform::WM_LBUTTONDOWN, x, y);
    ASSERT_EQ(ctrl_->SelectedPane(), 3);
    MouseAt(platform::WM_LBUTTONDBLCLK, x, y);
    EXPECT_EQ(ctrl_->DisplayStateNow(), Avcore::CMediaRenderCtrl::kEnlargedPane);
    wpRect cell{};
    // The enlarged pane keeps its own row and column but now covers the wall from x = 0, while the
    // other cells have no rectangle until the wall returns.
    ASSERT_TRUE(ctrl_->Layout()->CellRect(1, 1, cell));
    EXPECT_EQ(cell.left, 0) << "pane 3 takes the whole wall";
    EXPECT_FALSE(ctrl_->Layout()->CellRect(0, 0, cell));
    EXPECT_FALSE(display_->IsFullScreen());

    MouseAt(platform::WM_LBUTTONDBLCLK, x, y);
    EXPECT_EQ(ctrl_->DisplayStateNow(), Avcore::CMediaRenderCtrl::kFullScreen);
    EXPECT_TRUE(display_->IsFullScreen());

    // Leaving full screen goes straight back to the wall, not to the enlarged pane.
    MouseAt(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_EQ(ctrl_->DisplayStateNow(), Avcore::CMediaRenderCtrl::kWall);
    EXPECT_FALSE(display_->IsFullScreen());
    EXPECT_TRUE(ctrl_->Layout()->CellRect(0, 0, cell)) << "the 2 x 2 wall again";
    EXPECT_TRUE(ctrl_->Layout()->CellRect(1, 1, cell));
}

// A single pane already fills the wall, so the cycle has no enlarged step and alternates between
// two states.
TEST_F(CMediaRenderCtrlTest, DoubleClicksOnAOneByOneWallToggleFullScreen) {
    Wall(0);
    MouseAt(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_EQ(ctrl_->DisplayStateNow(), Avcore::CMediaRenderCtrl::kFullScreen);
    EXPECT_TRUE(display_->IsFullScreen());
    MouseAt(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_EQ(ctrl_->DisplayStateNow(), Avcore::CMediaRenderCtrl::kWall);
    EXPECT_FALSE(display_->IsFullScreen());
}

// What a video player does in a window through the player manager, as the live player does: it
// takes its id and publishers, becomes the window's active player when it opens, paints each frame
// into the window and hands that drawing context to its draw publisher (the play library's display
// and draw callback), and says it closed before it leaves the window.
class PlayerInWindow {
  public:
    PlayerInWindow(Partsdeck::IPlayerMgrSet& players, Partsdeck::IMultiNodeDisplayMgrSet& display,
                   int windowId)
        : players_(players),
          display_(display),
          windowId_(windowId),
          window_(display.GetWindowHandle(windowId)) {
        // The id comes first, since both publishers are asked for by it.
        id_ = players_.AllocatePlayerID(windowId_, "live");
        players_.GetDrawPublisher(id_, &draw_);
        players_.GetPlayerStatusPublisher(id_, &status_);
    }
    int Id() const { return id_; }
    void Open() {
        players_.SetActivePlayer(windowId_, id_);
        display_.SetWindowPictureVisible(windowId_, false);
    }
    // The order matters: the frame fills the raster first, then the publisher draws on the same
    // context, so whatever is drawn there lies on top of the frame.
    void Frame(platform::ColorRef colour) {
        auto dc = platform::DrawingContext::forWindow(window_);
        ASSERT_TRUE(dc && dc->target() != nullptr);
        dc->target()->fill(colour);
        draw_(windowId_, 0, dc->handle());
    }
    void Close() {
        status_(windowId_, id_, Partsdeck::IPlayerMgrSet::PlayerClosed,
                Partsdeck::IPlayerMgrSet::SubStateNone);
        players_.RemoveActivePlayer(windowId_);
    }

  private:
    Partsdeck::IPlayerMgrSet& players_;
    Partsdeck::IMultiNodeDisplayMgrSet& display_;
    int windowId_;
    // The play library keeps the window it was given.
    HWND window_;
    int id_ = 0;
    Partsdeck::IPlayerMgrSet::DrawHandler draw_;
    Partsdeck::IPlayerMgrSet::StatusHandler status_;
};

// Used by no picture and no part of the wall, so its presence shows where the bare frame is
// visible.
constexpr platform::ColorRef kFrame = platform::rgb(200, 0, 200);

class MediaWallOverPlayerTest : public CMediaRenderCtrlTest {
  protected:
    void LoadObjects() override {
        // The player manager is loaded before the control, so it is there when the control starts.
        Load<Avcore::CPlayerMgr>();
        CMediaRenderCtrlTest::LoadObjects();
    }
    void SetUp() override {
        CMediaRenderCtrlTest::SetUp();
        player_ = std::make_unique<PlayerInWindow>(*players_, *display_, windowId_);
    }
    // A wall of 2 x 2 panes, the first two with pictures of the page.
    void FilledWall() {
        // Doesn't repaint at the end: the groups leave a redraw pending, and each test decides
        // whether the view or a frame draws it.
        Wall(1);
        Json::Value groups(Json::arrayValue);
        groups.append(Group(0, pictures_[0]));
        groups.append(Group(1, pictures_[1]));
        ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    }
    // The colours at the page's picture in panes 0 and 1 and in the empty pane 3.
    std::vector<platform::ColorRef> Panes() {
        std::vector<platform::ColorRef> colours;
        // Pane 2 is left out; it is as empty as pane 3.
        for (int pane : {0, 1, 3}) {
            wpRect cell{};
            EXPECT_TRUE(ctrl_->Layout()->CellRect(pane / 2, pane % 2, cell)) << "pane " << pane;
            colours.push_back(Pixel(InPicture(cell), static_cast<int>(cell.top) + 20));
        }
        return colours;
    }
    // The window's raster covered as a frame of the play library covers it, without its draw callback.
    void PaintOver(platform::ColorRef colour) {
        auto dc = platform::DrawingContext::forWindow(display_->GetWindowHandle(windowId_));
        ASSERT_TRUE(dc && dc->target() != nullptr);
        dc->target()->fill(colour);
    }
    const std::vector<platform::ColorRef> wall_{kRed, kGreen, kBackground};
    const std::vector<platform::ColorRef> frameOnly_{kFrame, kFrame, kFrame};
    std::unique_ptr<PlayerInWindow> player_;
};

TEST_F(MediaWallOverPlayerTest, APlayerThatOpensTakesTheWallOntoItsFramesAndItsCloseGivesItBackToTheView) {
    FilledWall();
    Repaint();
    EXPECT_EQ(ctrl_->DrawPlayer(), 0);
    EXPECT_EQ(Panes(), wall_) << "the view draws the wall while no player plays";

    // The wall was bound before the player opened, so the change of owner is noticed at a tick and
    // not in Open itself.
    player_->Open();
    Repaint();
    ASSERT_EQ(ctrl_->DrawPlayer(), player_->Id()) << "taken over on the next tick";
    player_->Frame(kFrame);
    EXPECT_EQ(Panes(), wall_) << "drawn over the frame";
    PaintOver(kFrame);
    // Were the view still drawing, this repaint would bring the wall's colours back over the fill.
    Repaint();
    EXPECT_EQ(Panes(), frameOnly_) << "the view no longer draws it under the frames";

    // A pane update is drawn whole over the next frame, which covers every pane.
    ASSERT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(3, pictures_[3])), 0);
    player_->Frame(kFrame);
    EXPECT_EQ(Panes(), (std::vector<platform::ColorRef>{kRed, kGreen, kYellow}));

    player_->Close();
    // No tick is needed in this direction, because the status published by Close reaches the
    // control directly.
    EXPECT_EQ(ctrl_->DrawPlayer(), 0) << "back on the view as the player closes";
    player_->Frame(kFrame);
    EXPECT_EQ(Panes(), frameOnly_) << "no longer on the draw path";
    // The frame above covered the wall, so the view has to paint it once more, including the
    // update of pane 3 made during play.
    Repaint();
    EXPECT_EQ(Panes(), (std::vector<platform::ColorRef>{kRed, kGreen, kYellow})) << "the view draws it again";
}

TEST_F(MediaWallOverPlayerTest, AWallBoundOverAPlayingWindowIsOnItsFramesAndUnbindingShowsTheVideoAlone) {
    player_->Open();
    FilledWall();
    EXPECT_EQ(ctrl_->DrawPlayer(), player_->Id()) << "at once";
    player_->Frame(kFrame);
    EXPECT_EQ(Panes(), wall_);

    ASSERT_EQ(Call("UnableRenderViewLayout", Json::Value()), true);
    EXPECT_EQ(ctrl_->DrawPlayer(), 0);
    player_->Frame(kFrame);
    // The two points lie far apart, so a leftover of the wall in only one part of the window would
    // still be found.
    EXPECT_EQ(Pixel(10, 10), kFrame) << "the frame alone";
    EXPECT_EQ(Pixel(320, 400), kFrame);
    Repaint();
    EXPECT_EQ(Pixel(10, 10), kFrame) << "nor drawn by the view";
    EXPECT_FALSE(IsShown(Window(0).picture)) << "the background picture stays hidden";
}

TEST_F(MediaWallOverPlayerTest, FramesOnTheirOwnThreadDrawTheWallWhileThePageChangesIt) {
    player_->Open();
    FilledWall();
    std::atomic<bool> playing{true};
    // Frames are painted here while the test's thread changes panes, wall size and window size, so
    // drawing and changes overlap in varying ways.
    std::thread frames([&] {
        while (playing.load()) {
            player_->Frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(round % 4, pictures_[round % 4])), 0);
        // Rounds 0, 3, 6 and 9 give a single pane, the others a 2 x 2 wall. A group may therefore
        // name a pane that isn't shown at that moment, and must still be accepted.
        ASSERT_EQ(CallWith("SetCurIndexOfMultiView", "index", round % 3 == 0 ? 0 : 1), true);
        signals_.pluginViewResize.Emit(0, 0, 640.0f - static_cast<float>(round), 480);
        Repaint();
    }
    // Unbinds while frames are still coming, so the wall leaves the draw path in the middle of
    // play. Only then does the thread stop.
    ASSERT_EQ(Call("UnableRenderViewLayout", Json::Value()), true);
    playing.store(false);
    frames.join();
    // Painted after the join, with no other thread left, so the pixel read next is certain to be
    // from this frame.
    player_->Frame(kFrame);
    EXPECT_EQ(Pixel(10, 10), kFrame);
}

TEST_F(CMediaRenderCtrlTest, TheExitSignalEndsTheTimersAndTheBinding) {
    Wall(1);
    signals_.commonComExit.Emit();
    EXPECT_TRUE(fakeTimers_.timers.empty());
    EXPECT_TRUE(ctrl_->Page().empty());
    ClearTexts();
    // Sent after the exit on purpose: the window still exists, but the control must no longer
    // answer its mouse.
    MouseAt(platform::WM_LBUTTONDOWN, 100, 100);
    EXPECT_TRUE(Events("PicWallPaneSelect").empty()) << "no longer a handler of the window";
}

// With the page's worker: the pictures are decoded there and handed back to the component thread
// (`tasks_`); a paint meanwhile shows the pane without its picture.
class MediaWallLaterTest : public CMediaRenderCtrlTest {
  protected:
    void LoadObjects() override {
        // The worker is registered before the control is loaded, so it is there when the control
        // starts.
        worker_ = AvcoreTesting::RegisterQueuedPageWorker(registries_, context_, tasks_);
        CMediaRenderCtrlTest::LoadObjects();
    }
    void TearDown() override {
        // Nothing is handed to the test's queue once it is gone.
        worker_->Close();
        CMediaRenderCtrlTest::TearDown();
    }
    // The wall's decodes (one after the other) came back.
    void Settle() {
        // A page has one decode on its way at a time, and the next is asked for when one returns.
        // Settling the worker once may therefore bring back only the first, so this repeats until
        // the control waits for nothing more.
        do {
            AvcoreTesting::SettlePageWorker(*worker_, tasks_);
        } while (ctrl_->PictureDecodeWaits());
    }
    // perSide must match the wall on show; the default fits Wall(1).
    platform::ColorRef PaneColour(int pane, int perSide = 2) {
        wpRect cell{};
        EXPECT_TRUE(ctrl_->Layout()->CellRect(pane / perSide, pane % perSide, cell));
        return Pixel(InPicture(cell), static_cast<int>(cell.top) + 20);
    }

    HostTesting::TaskQueue tasks_;
    Avcore::CPageWorker* worker_ = nullptr;
    AvcoreTesting::PageWorkerHold hold_;
};

TEST_F(MediaWallLaterTest, APictureIsDrawnOnlyOnceItsDecodeCameBackAndItsPaneRepaintsThen) {
    Wall(1);
    // Holding the worker keeps the decode from finishing, so the state in between can be checked
    // without a race.
    ASSERT_TRUE(hold_.Hold(*worker_));
    Json::Value groups(Json::arrayValue);
    groups.append(Group(0, pictures_[0]));
    groups.append(Group(1, pictures_[1]));
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0) << "answered at once";
    EXPECT_EQ(worker_->DecodesWaiting(), 1)
        << "one of the page's decodes at a time, the others left to the page";
    Repaint();
    // Pumped to show that nothing has come back yet, not merely that it wasn't collected.
    tasks_.Pump();
    EXPECT_NE(PaneColour(0), kRed) << "no picture while its decode waits: the pane keeps what it showed";
    EXPECT_EQ(ctrl_->DecodedPictureCount(), 0u);
    hold_.Release();
    Settle();
    // Two files but three pictures: the information line shows the last group's picture, the same
    // file as pane 1, and counts separately.
    EXPECT_EQ(ctrl_->DecodedPictureCount(), 3u) << "the panes' pictures and the information line's";
    EXPECT_TRUE(ctrl_->RedrawPending()) << "the wall repaints at the next tick";
    Repaint();
    EXPECT_EQ(PaneColour(0), kRed);
    EXPECT_EQ(PaneColour(1), kGreen);
    const size_t decoded = ctrl_->DecodedPictureCount();
    Repaint();
    EXPECT_EQ(ctrl_->DecodedPictureCount(), decoded) << "decoded once, not at every paint";
}

TEST_F(MediaWallLaterTest, APaneUpdateRepaintsItsPaneAloneOnceTheDecodeCameBack) {
    Wall(1);
    Json::Value groups(Json::arrayValue);
    groups.append(Group(0, pictures_[0]));
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    Settle();
    Repaint();
    ASSERT_EQ(PaneColour(0), kRed);
    ASSERT_TRUE(hold_.Hold(*worker_));
    ASSERT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(3, pictures_[3])), 0);
    // The immediate repaint of the pane has happened, but without the picture, whose decode is
    // still held.
    EXPECT_NE(PaneColour(3), kYellow);
    hold_.Release();
    Settle();
    // Only the pane concerned is painted when its decode returns, so there is no pending redraw,
    // unlike after a change of several groups.
    EXPECT_FALSE(ctrl_->RedrawPending()) << "a partial repaint, without the timer";
    EXPECT_EQ(PaneColour(3), kYellow);
    EXPECT_EQ(PaneColour(0), kRed);
    // The pane's earlier picture goes as its cell stops naming it.
    ASSERT_EQ(Display("DisplayOneGroupMediaOnMulti", Group(3, pictures_[1])), 0);
    Settle();
    EXPECT_EQ(PaneColour(3), kGreen);
    Repaint();
    // pictures_[3] is no longer named by any cell and has been dropped. What remains is
    // pictures_[0] once and pictures_[1] twice.
    EXPECT_EQ(ctrl_->DecodedPictureCount(), 3u) << "pane 0's, pane 3's and the information line's";
}

TEST_F(MediaWallLaterTest, ADecodeRefusedWhileThePagesDecodesAreFullIsAskedAgainAtATick) {
    Wall(1);
    // With the queue held at its limit, the wall's request is refused instead of waiting in line.
    ASSERT_TRUE(hold_.Hold(*worker_, Avcore::CPageWorker::kMaxDecodesWaiting, true));
    Json::Value groups(Json::arrayValue);
    groups.append(Group(0, pictures_[0]));
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    Repaint();
    EXPECT_NE(PaneColour(0), kRed);
    hold_.Release();
    Settle();
    EXPECT_EQ(ctrl_->DecodedPictureCount(), 0u) << "nothing was queued";
    // This tick makes the request again, now that there is room. Settle brings the picture back
    // and the second Repaint draws it.
    Repaint();
    Settle();
    Repaint();
    EXPECT_EQ(PaneColour(0), kRed);
}

TEST_F(MediaWallLaterTest, ADecodeThatComesBackAfterThePageClosedReachesNothing) {
    Wall(1);
    ASSERT_TRUE(hold_.Hold(*worker_));
    Json::Value groups(Json::arrayValue);
    groups.append(Group(0, pictures_[0]));
    ASSERT_EQ(Display("DisplayMultiGroupMediaOnMulti", groups), 0);
    // Closed while the decode is held, so its result arrives when there is no one left to take it.
    worker_->Close();
    hold_.Release();
    // Twenty rounds of 2 ms give a late result time to arrive, so that the empty count below means
    // something.
    for (int i = 0; i < 20; ++i) {
        tasks_.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Repaint();
    EXPECT_EQ(ctrl_->DecodedPictureCount(), 0u);
    EXPECT_NE(PaneColour(0), kRed);
}

}  // namespace
