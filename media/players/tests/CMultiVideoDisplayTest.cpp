/*
 * Builds the display over a host window of a known size and drives it as its users do: by page
 * calls, through the slots of its sets, and with mouse and key messages. The results are read back
 * as view rectangles, texts, signals and page events. Product facts, platform attributes and the
 * slots of other modules are set before the display is created, because creation reads or connects
 * them. Window ids, which creation hands out, lead players and prompts to a window, while page
 * calls mostly name it by node index.
 */
#include "media/players/CMultiVideoDisplay.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "media/core/IWinEventHandler.h"
#include "media/players/tests/DisplayHost.h"

namespace {

using WindowsTesting::DisplayHost;

// Edges are compared exactly, one by one, so a failure names the edge that is off. The checks
// don't stop the test, and in the tables the later cases still run.
void ExpectRect(const wpRect& actual, float left, float top, float right, float bottom,
                const std::string& what) {
    EXPECT_EQ(actual.left, left) << what;
    EXPECT_EQ(actual.top, top) << what;
    EXPECT_EQ(actual.right, right) << what;
    EXPECT_EQ(actual.bottom, bottom) << what;
}

class CMultiVideoDisplayTest : public DisplayHost {};

// ---- Windows ------------------------------------------------------------------------------------

TEST_F(CMultiVideoDisplayTest, FourWindowsGetDistinctIdsAndTheSignalsInOrder) {
    CreateDisplay(4);
    ASSERT_EQ(Display().GetNodeCount(), 4);
    EXPECT_EQ(creatingButtons_, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(displayCreated_, (std::vector<std::pair<int, int>>{{4, 2}}));
    std::set<int> ids;
    for (int node = 0; node < 4; ++node) {
        const Avcore::DisplayWindow& w = Window(node);
        // Each node takes four ids, and one set collects those of all nodes, so an id shared
        // between two windows is caught as well as one repeated inside a window.
        for (int id : {w.bottomViewId, w.windowId, w.pipWindowId, w.toolbarViewId}) {
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
        }
        Json::Value params;
        params["nodeIndex"] = node;
        params["viewIndex"] = 1;
        EXPECT_EQ(Call("GetWinID", params), w.pipWindowId);
        params["viewIndex"] = 0;
        EXPECT_EQ(Call("GetWinID", params), w.windowId);
        EXPECT_EQ(display_->GetNodeIndexOfWindow(w.windowId), node);
        // A picture-in-picture window has a view but no node of its own here, so a caller can't
        // get from its id to a node index this way. The bottom view is the other way round: it has
        // an id, yet no view is answered for it.
        EXPECT_EQ(display_->GetNodeIndexOfWindow(w.pipWindowId), -1);
        EXPECT_EQ(display_->GetWindowView(w.windowId), w.videoView);
        EXPECT_EQ(display_->GetWindowView(w.pipWindowId), w.pipView);
        EXPECT_EQ(display_->GetWindowView(w.bottomViewId), nullptr);
        EXPECT_NE(display_->GetWindowHandle(w.windowId), nullptr);
        EXPECT_NE(display_->GetTransWindowHandle(w.toolbarViewId), nullptr);
    }
    // Four nodes are numbered 0 to 3, so 4 is the first one outside; ids nobody was given find no
    // handle. A second creation is refused and the four windows stay as they are.
    EXPECT_EQ(display_->GetWindowId(4, 0), -1);
    EXPECT_EQ(display_->GetWindowHandle(12345), nullptr);
    Json::Value params;
    params["num"] = 4;
    EXPECT_EQ(Call("CreateMultiNodeDisplay", params), false);
    EXPECT_EQ(Call("GetSelectedWinID", Json::Value()), Window(0).windowId);
}

TEST_F(CMultiVideoDisplayTest, TheProductDecidesWhatIsBuilt) {
    struct Case {
        const char* type;
        const char* model;
        int asked;
        int built;
    };
    // The number asked for is only a wish: IPC with QX7R gets 4 windows for 1, XQ gets 4 for 9,
    // and Customer gets none at all. Type and model count together: QX7R under NVR and VW under
    // IPC get what they ask for.
    const Case cases[] = {{"IPC", "QX7R", 1, 4},
                          {"XQ", "VW", 9, 4},
                          {"IPC", "VW", 9, 9},
                          {"NVR", "QX7R", 2, 2},
                          {"Customer", "M1", 4, 0}};
    for (const Case& c : cases) {
        // A host creates its display once, so each case needs a new one. The fixture is taken down
        // and set up by hand, and the facts are filled in after SetUp and before CreateDisplay,
        // which reads them.
        TearDown();
        SetUp();
        facts_.productType = c.type;
        facts_.productModel = c.model;
        CreateDisplay(c.asked);
        EXPECT_EQ(Display().GetNodeCount(), c.built) << c.type << " " << c.model;
    }
}

TEST_F(CMultiVideoDisplayTest, ButtonOwnersIdentifiersComeBetweenWindows) {
    // Answers the signal by making a button while the display is still building. The signal comes
    // after a window has its four ids and before the next window gets any, which is why the
    // button's id falls in between.
    struct Owner {
        Partsdeck::IMultiNodeDisplayMgrSet* set;
        void OnCreating(int node, int) { set->CreateImageButton(node, 0, "NoSuchPicture", {}, nullptr, 11); }
    } owner{display_.get()};
    Foundation::ConnectHostSignal(&context_, "UserCreatingButtonSignal",
                                  fastdelegate::FastDelegate2<int, int>(&owner, &Owner::OnCreating));
    CreateDisplay(2);
    // Window 0 takes 1 to 4, its button 5, window 1 starts at 6.
    EXPECT_EQ(Window(0).windowId, 2);
    EXPECT_EQ(Window(1).bottomViewId, 6);
    EXPECT_EQ(Window(1).windowId, 7);
    ASSERT_NE(Window(0).buttons[11], nullptr);
    EXPECT_EQ(Window(0).buttons[11]->GetId(), 5);
}

TEST_F(CMultiVideoDisplayTest, WithoutTransparentViewsTheRendererIsTheVideoViews) {
    char qt[] = "QT";
    // The attribute has to arrive before the windows are made, since it decides whether they get a
    // transparent view.
    platformAttr_.Emit(qt);
    CreateDisplay(2);
    const Avcore::DisplayWindow& w = Window(1);
    EXPECT_EQ(w.transView, nullptr);
    EXPECT_EQ(display_->GetTransWindowHandle(w.windowId), nullptr);
    // Any id of the window will do to ask for its renderer, here the tool bar's; an id that
    // belongs to no window gives null.
    EXPECT_EQ(display_->GetWindowRenderer(w.toolbarViewId, nullptr), w.videoView->GetRenderer(nullptr));
    EXPECT_EQ(display_->GetWindowRenderer(999, nullptr), nullptr);
}

// Players ask for a window's rectangle and renderer on their own threads (the fisheye's second
// region, the overlays) while the display makes its windows and lays them out on its own.
TEST_F(CMultiVideoDisplayTest, PlayersLookUpWindowsOnTheirThreadsWhileTheDisplayMakesThem) {
    struct Seen {
        wpRect rect{0, 0, 0, 0};
        Panekit::IWindowRender* renderer = nullptr;
    };
    // Ids are handed out from 1 upwards, so the sixteen of four windows lie well below 64. The
    // player can try them all without knowing which exist yet; the unused ones answer with an
    // empty rectangle and no renderer.
    constexpr int kIdentifiers = 64;
    std::array<Seen, kIdentifiers> seen{};
    std::atomic<bool> built{false};
    // The display's own methods: the slots of its set are filled as the display is created.
    std::thread player([&] {
        // One pass more once the windows are built, so the last one sees them all.
        bool last = false;
        do {
            // The flag is read before the pass, not after it. A pass that starts with true began
            // after the last layout, so its results are complete; checking at the end could accept
            // a pass that had overlapped the building.
            last = built.load();
            for (int id = 0; id < kIdentifiers; ++id) {
                seen[static_cast<size_t>(id)] = {Display().GetWindowDisplayRect(id),
                                                 Display().GetWindowRenderer(id, nullptr)};
            }
        } while (!last);
    });
    CreateDisplay(4);
    // Each call lays the windows out again while the player keeps asking. Mode 0 comes last, so
    // the final pass sees the video filling its area.
    for (int mode : {1, 2, 0}) {
        Json::Value params;
        params["mode"] = mode;
        params["width"] = 4;
        params["height"] = 3;
        Call("SetAllVideoDisplayRadio", params);
    }
    built = true;
    // The results are written by the player's thread without a lock and may be read only after
    // this join.
    player.join();

    for (int node = 0; node < 4; ++node) {
        const Avcore::DisplayWindow& w = Window(node);
        ASSERT_LT(w.toolbarViewId, kIdentifiers);
        const Seen& video = seen[static_cast<size_t>(w.windowId)];
        EXPECT_GT(video.rect.right, 0) << "node " << node;
        // The rectangle a player gets starts at 0, 0, in the window's own coordinates, and not at
        // its place in the host. The tool bar's id has no such rectangle and keeps a right edge of
        // 0.
        ExpectRect(video.rect, 0, 0, display_->GetWindowDisplayRect(w.windowId).right,
                   display_->GetWindowDisplayRect(w.windowId).bottom, "node " + std::to_string(node));
        EXPECT_EQ(video.renderer, w.transView->GetRenderer(nullptr)) << "node " << node;
        EXPECT_EQ(seen[static_cast<size_t>(w.toolbarViewId)].rect.right, 0) << "node " << node;
    }
}

TEST_F(CMultiVideoDisplayTest, AUserDisplayWithoutWindowsHasNoSelection) {
    hostWindow_ = CreateVideoWindow(640, 480);
    signals_.pluginViewCreate.Emit(hostWindow_);
    Json::Value params;
    // A layout of no windows still counts as a created display, so the call answers true, while
    // the selection has no window to name and answers -1.
    params["info"] = R"({"wndNum": 0, "wndInfo": []})";
    EXPECT_EQ(Call("CreateUserDisplay", params), true);
    EXPECT_EQ(Call("GetSelectedWinID", Json::Value()), -1);
}

// ---- Layout -------------------------------------------------------------------------------------

TEST_F(CMultiVideoDisplayTest, FourWindowsAreInsetTwiceByTheirBorders) {
    CreateDisplay(4);
    ExpectRect(RectOf(Window(0).bottomView), 0, 0, 320, 240, "cell 0");
    ExpectRect(RectOf(Window(3).bottomView), 320, 240, 640, 480, "cell 3");
    // Border 1 twice, then the 16-pixel strip.
    ExpectRect(RectOf(Window(0).videoView), 2, 18, 318, 238, "video 0");
    ExpectRect(RectOf(Window(0).toolbarView), 2, 2, 318, 18, "strip 0");
    // Each layout reports all four windows in turn, so the count stays a multiple of 4 and the
    // last report is window 3's.
    ASSERT_EQ(regions_.size() % 4, 0u);
    EXPECT_EQ(regions_.back().first, Window(3).windowId);
}

TEST_F(CMultiVideoDisplayTest, OneWindowHasNoBorderAndMode3) {
    CreateDisplay(1);
    EXPECT_EQ(Display().DisplayModeBits(), 3);
    ExpectRect(RectOf(Window(0).bottomView), 0, 0, 640, 480, "cell");
    ExpectRect(RectOf(Window(0).videoView), 0, 16, 640, 480, "video");
}

TEST_F(CMultiVideoDisplayTest, TheSourceRatioIsKeptInTheVideoArea) {
    CreateDisplay(1, 640, 496);
    ASSERT_TRUE(display_->SetWindowSourceSize(0, 0, 1920, 1080));
    // The strip leaves 640 x 480. At 1920 : 1080 the full width of 640 needs a height of 360, and
    // half of the 120 spare pixels goes above it: 16 + 60 = 76, down to 436.
    ExpectRect(RectOf(Window(0).videoView), 0, 76, 640, 436, "1920 x 1080 in 640 x 480");
    EXPECT_FALSE(display_->SetWindowSourceSize(3, 0, 1920, 1080));

    struct Case {
        int mode;
        int width;
        int height;
        wpRect expected;
    };
    // A width or height below 1 is no ratio: the video fills its area as in mode 0. Extreme
    // ratios give a thin picture inside the area.
    const Case cases[] = {{0, 0, 0, {0, 16, 640, 496}},
                          {2, 4, 3, {0, 16, 640, 496}},
                          {2, 1, 1, {80, 16, 560, 496}},
                          {2, 0, 9, {0, 16, 640, 496}},
                          {2, -16, 9, {0, 16, 640, 496}},
                          {2, 16, -9, {0, 16, 640, 496}},
                          {2, -16, -9, {0, 16, 640, 496}},
                          {2, 2147483647, -1, {0, 16, 640, 496}},
                          {2, 1, 100000, {319, 16, 321, 496}},
                          {2, 100000, 1, {0, 255, 640, 257}},
                          {2, 2147483647, 1, {0, 255, 640, 257}},
                          {2, 1, 2147483647, {319, 16, 321, 496}},
                          {1, 0, 0, {0, 76, 640, 436}}};
    for (const Case& c : cases) {
        Json::Value params;
        params["nodeIndex"] = 0;
        params["mode"] = c.mode;
        params["width"] = c.width;
        params["height"] = c.height;
        EXPECT_EQ(Call("SetDisplayRadioOfVideo", params), true);
        const std::string what =
            "mode " + std::to_string(c.mode) + " " + std::to_string(c.width) + ":" + std::to_string(c.height);
        const wpRect video = RectOf(Window(0).videoView);
        ExpectRect(video, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom, what);
        // Holds for each case whatever its expected values: the picture stays inside the area
        // under the strip and is not turned inside out by a negative size.
        EXPECT_TRUE(video.left >= 0 && video.top >= 16 && video.right <= 640 && video.bottom <= 496) << what;
        EXPECT_TRUE(video.right - video.left >= 0 && video.bottom - video.top >= 0) << what;
    }
}

TEST_F(CMultiVideoDisplayTest, ArrangementsPlaceTheirCells) {
    CreateDisplay(4, 1000, 800);
    struct Case {
        const char* method;
        int viewNum;
        int beginIndex;
        int mode;
        // Cells of windows 0 and 1 (before borders) and whether window 1 is an inset.
        wpRect cell0;
        wpRect cell1;
        bool inset1;
    };
    // The cases run one after another on the same display, so each also has to undo the one
    // before. In the third, windows 0 and 1 form a pair: 0 fills the left half and 1 is an inset
    // of 320 x 180 in its lower right corner, from 180 to 500 and 620 to 800. In the fourth, the
    // window left out shrinks to an empty rectangle.
    const Case cases[] = {
        {"SetVisibleViews", 4, 0, -1, {0, 0, 500, 400}, {500, 0, 1000, 400}, false},
        {"ShowViews", 2, 0, 1, {0, 0, 500, 800}, {500, 0, 1000, 800}, false},
        {"ShowViews", 4, 0, 3, {0, 0, 500, 800}, {180, 620, 500, 800}, true},
        {"ShowViews", 1, 1, 1, {0, 0, 0, 0}, {0, 0, 1000, 800}, false},
    };
    for (const Case& c : cases) {
        Json::Value params;
        params["viewNum"] = c.viewNum;
        params["beginIndex"] = c.beginIndex;
        // -1 marks the method that is called without a mode; the key is then left out instead of
        // being sent as a number.
        if (c.mode >= 0) {
            params["mode"] = c.mode;
        }
        EXPECT_EQ(Call(c.method, params), true);
        const std::string what = std::string(c.method) + " " + std::to_string(c.viewNum);
        ExpectRect(RectOf(Window(0).bottomView), c.cell0.left, c.cell0.top, c.cell0.right, c.cell0.bottom,
                   what + " cell 0");
        ExpectRect(RectOf(Window(1).bottomView), c.cell1.left, c.cell1.top, c.cell1.right, c.cell1.bottom,
                   what + " cell 1");
        EXPECT_EQ(Window(1).cellKind == Avcore::kCellInset, c.inset1) << what;
        // An inset gives up its title strip, and gets it back as soon as an arrangement makes it a
        // full cell again, as the last case shows.
        EXPECT_EQ(Window(1).titleStripShown, !c.inset1) << what;
    }
}

TEST_F(CMultiVideoDisplayTest, UserDefinedCellsComeFromWndInfo) {
    hostWindow_ = CreateVideoWindow(1000, 800);
    signals_.pluginViewCreate.Emit(hostWindow_);
    Json::Value params;
    // Each cell is left, top, right and bottom as fractions of the host, so 0.5 is 500 across its
    // 1000 pixels and 400 down its 800.
    params["info"] = R"({"wndNum": 2, "wndInfo": [[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5]]})";
    ASSERT_EQ(Call("CreateUserDisplay", params), true);
    EXPECT_EQ(Display().Arrangement(), 4);
    ExpectRect(RectOf(Window(0).bottomView), 0, 0, 500, 400, "window 0");
    ExpectRect(RectOf(Window(1).bottomView), 500, 0, 1000, 400, "window 1");
}

TEST_F(CMultiVideoDisplayTest, ShowRequestsOutsideTheRangeOrUnchangedDoNothing) {
    CreateDisplay(4);
    // Layout reports are counted to tell whether anything was laid out. The first request repeats
    // the arrangement the display starts with; the second would need windows 3 and 4 of 0 to 3;
    // the third has a negative count.
    const size_t before = regions_.size();
    Json::Value params;
    params["viewNum"] = 4;
    params["beginIndex"] = 0;
    params["mode"] = 1;
    Call("ShowViews", params);
    params.removeMember("mode");
    params["viewNum"] = 2;
    params["beginIndex"] = 3;
    Call("SetVisibleViews", params);
    params["viewNum"] = -1;
    params["beginIndex"] = 0;
    Call("SetVisibleViews", params);
    EXPECT_EQ(regions_.size(), before);
    // Same count and first window, other arrangement: laid out again.
    params["viewNum"] = 4;
    params["beginIndex"] = 0;
    Call("SetVisibleViews", params);
    EXPECT_EQ(Display().Arrangement(), 0);
    EXPECT_GT(regions_.size(), before);
}

TEST_F(CMultiVideoDisplayTest, AResolutionChangeGoesToThePageAndLaysTheWindowOut) {
    std::vector<std::string> forwarded;
    struct Forwarding {
        std::vector<std::string>* texts;
        // Keeps the event's name and its JSON text in one string with a space between them; the
        // name has no space, so the checks below can split at the first one.
        bool Forward(const char* name, const char* text) {
            texts->push_back(std::string(name) + " " + text);
            return false;
        }
    } forwarding{&forwarded};
    forwarding_->ForwardMessage.bind(&forwarding, &Forwarding::Forward);
    struct Players {
        Partsdeck::IPlayerMgrSet::ResolutionHandler handler;
        bool ConnectAll(Partsdeck::IPlayerMgrSet::ResolutionHandler h) {
            handler = h;
            return true;
        }
        int Channel(int) { return 3; }
    } players;
    // Bound before the display is created, because that is when it connects its resolution
    // handler. The test then holds the handler and can call it as a player would.
    players_->ConnectAllResolutionChange.bind(&players, &Players::ConnectAll);
    players_->GetPlayChannel.bind(&players, &Players::Channel);
    CreateDisplay(1, 640, 496);
    ASSERT_FALSE(players.handler.empty());
    // The call names only a window and a size; the channel 3 in the message was asked from the
    // player manager.
    EXPECT_TRUE(players.handler(9, Window(0).windowId, 1920, 1080));
    ASSERT_EQ(forwarded.size(), 1u);
    Json::Value message;
    ASSERT_TRUE(Foundation::ParseJson(forwarded[0].substr(forwarded[0].find(' ') + 1), message));
    EXPECT_EQ(forwarded[0].substr(0, forwarded[0].find(' ')), "ResolutionChange");
    EXPECT_EQ(message["event"], "ResolutionChange");
    EXPECT_EQ(message["params"]["channel"], 3);
    EXPECT_EQ(message["params"]["width"], 1920);
    EXPECT_EQ(message["params"]["height"], 1080);
    ExpectRect(RectOf(Window(0).videoView), 0, 76, 640, 436, "relaid out");
    EXPECT_TRUE(players.handler(9, 999, 10, 10));
}

// ---- Selection and input ------------------------------------------------------------------------

class Counter : public Foundation::IWinEventHandler {
  public:
    bool AcceptLButtonDown(int, WinEventArgs*, int* primary, int*) override {
        *primary = 5;
        return true;
    }
    int OnLButtonDown(WinEventArgs* event, int) override {
        ++presses;
        lastKey = event->windowKey;
        return 1;
    }
    int presses = 0;
    int lastKey = -1;
};

TEST_F(CMultiVideoDisplayTest, AFirstPressSelectsTheWindowAndASecondReachesItsHandlers) {
    CreateDisplay(4);
    Counter counter;
    ASSERT_TRUE(display_->RegisterWinEventHandler(1, &counter));
    ClearTexts();
    // Window 1's video area: cell (320, 0, 640, 240).
    Click(platform::WM_LBUTTONDOWN, 400, 100);
    // The press that changes the selection is used up by it: the page gets both events, but the
    // handler sees nothing. Only a press on the window already selected goes on to the handler,
    // and it sends no further selection event.
    EXPECT_EQ(Display().SelectedNode(), 1);
    EXPECT_EQ(counter.presses, 0);
    ASSERT_EQ(Events("SelectedView").size(), 1u);
    EXPECT_EQ(Events("SelectedView")[0]["nodeIndex"], 1);
    EXPECT_EQ(Events("SelectedView")[0]["preNodeIndex"], 0);
    ASSERT_EQ(Events("ViewSelected").size(), 1u);
    EXPECT_EQ(Events("ViewSelected")[0]["curIndex"], 1);
    Click(platform::WM_LBUTTONDOWN, 400, 100);
    EXPECT_EQ(counter.presses, 1);
    EXPECT_EQ(counter.lastKey, 1);
    EXPECT_EQ(Events("SelectedView").size(), 1u);
}

TEST_F(CMultiVideoDisplayTest, NextWindowWrapsAndSelectionEventsCanBeProhibited) {
    CreateDisplay(4);
    Json::Value node;
    node["nodeIndex"] = 2;
    EXPECT_EQ(Call("SelectVideoWindow", node), true);
    // Goes from 2 to 3, the last node, and the next call from there to 0. A node that doesn't
    // exist is refused rather than wrapped.
    EXPECT_EQ(Call("ActiveNextVideoWindow", Json::Value()), true);
    EXPECT_EQ(Display().SelectedNode(), 3);
    Json::Value both;
    both["nodeIndex"] = 0;
    both["viewIndex"] = 0;
    EXPECT_EQ(Call("ActiveNextVideoWindow", both), true);
    EXPECT_EQ(Display().SelectedNode(), 0);
    node["nodeIndex"] = 7;
    EXPECT_EQ(Call("SelectVideoWindow", node), false);

    ClearTexts();
    node["nodeIndex"] = 0;
    Call("SelectVideoWindow", node);
    EXPECT_EQ(Events("SelectedView").size(), 1u) << "selecting the selected window sends again";
    Json::Value prohibit;
    prohibit["bEnable"] = true;
    // Only the event is held back. The selection itself still moves to node 1, so the page can't
    // rely on events to know it while they are prohibited.
    EXPECT_EQ(Call("ProhibitPublicSelView", prohibit), true);
    node["nodeIndex"] = 1;
    EXPECT_EQ(Call("SelectVideoWindow", node), true);
    EXPECT_EQ(Display().SelectedNode(), 1);
    EXPECT_EQ(Events("SelectedView").size(), 1u);
}

TEST_F(CMultiVideoDisplayTest, DoubleClickAndEscapeSwitchFullScreen) {
    CreateDisplay(4);
    Click(platform::WM_LBUTTONDBLCLK, 100, 100);  // on the selected window 0
    EXPECT_EQ(Display().DisplayModeBits(), 10);
    EXPECT_TRUE(display_->IsFullScreen());
    // The layout callback put the selected window alone on the whole screen.
    ExpectRect(RectOf(Window(0).bottomView), 0, 0, 1920, 1080, "full screen");
    ExpectRect(RectOf(Window(1).bottomView), 0, 0, 0, 0, "hidden");

    std::vector<int> hooked;
    struct Hook {
        std::vector<int>* keys;
        void OnKey(int key) { keys->push_back(key); }
    } hook{&hooked};
    Foundation::ConnectHostSignal(&context_, "KeyHookSignal",
                                  fastdelegate::FastDelegate1<int>(&hook, &Hook::OnKey));
    WinEventArgs key{};
    key.kind = 15;
    key.keyCode = 27;
    // The first Escape is spent on leaving full screen and is not passed on, so the hook list
    // stays empty. The same key outside full screen has no use here and goes to the hook signal.
    EXPECT_TRUE(Display().OnKey(&key));
    EXPECT_FALSE(display_->IsFullScreen());
    EXPECT_EQ(Display().DisplayModeBits(), 5);
    ExpectRect(RectOf(Window(1).bottomView), 320, 0, 640, 240, "back");
    EXPECT_TRUE(hooked.empty());
    EXPECT_TRUE(Display().OnKey(&key));
    EXPECT_EQ(hooked, std::vector<int>{27});
}

TEST_F(CMultiVideoDisplayTest, ZoraDoubleClicksMaximiseThenFullScreenThenReturn) {
    // Set before creation. This product goes through three stages: maximised inside the host, full
    // screen, then back to four windows, so its first double click must not switch to full screen.
    facts_.productField = "ZORA";
    CreateDisplay(4);
    Click(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_EQ(Display().DisplayModeBits(), 3);
    EXPECT_FALSE(display_->IsFullScreen());
    ExpectRect(RectOf(Window(0).bottomView), 0, 0, 640, 480, "maximised in place");
    Click(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_TRUE(display_->IsFullScreen());
    WinEventArgs key{};
    key.kind = 15;
    key.keyCode = 27;
    EXPECT_FALSE(Display().OnKey(&key)) << "Escape is ignored for ZORA";
    Click(platform::WM_LBUTTONDBLCLK, 100, 100);
    EXPECT_FALSE(display_->IsFullScreen());
    EXPECT_EQ(Display().DisplayModeBits(), 5);
    ExpectRect(RectOf(Window(3).bottomView), 320, 240, 640, 480, "four again");
}

TEST_F(CMultiVideoDisplayTest, SetFullscreenTwiceSwitchesOnce) {
    CreateDisplay(4);
    Json::Value params;
    params["flag"] = true;
    EXPECT_EQ(Call("SetFullscreen", params), true);
    // The repeated request succeeds, but the display is already in that state and sends no second
    // event; leaving full screen then brings the count to 2.
    EXPECT_EQ(Call("SetFullscreen", params), true);
    EXPECT_EQ(Events("VideoShowMode").size(), 1u);
    EXPECT_EQ(Display().DisplayModeBits(), 10);
    params["flag"] = false;
    EXPECT_EQ(Call("SetFullscreen", params), true);
    EXPECT_EQ(Events("VideoShowMode").size(), 2u);
}

// ---- Tool bar and buttons -----------------------------------------------------------------------

class ButtonOwner {
  public:
    // Writes down which button was pressed and in which state. The returned 3 is taken over by the
    // display as the button's new state, which the test reads back.
    int OnClick(int id, int, int state) {
        clicks.emplace_back(id, state);
        return 3;
    }
    const char* Tip() { return "tip"; }
    std::vector<std::pair<int, int>> clicks;
};

TEST_F(CMultiVideoDisplayTest, ButtonsPackToTheRightOfTheStrip) {
    CreateDisplay(1, 200, 100);
    ButtonOwner owner;
    Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler click(&owner, &ButtonOwner::OnClick);
    Partsdeck::IMultiNodeDisplayMgrSet::TipProvider tip(&owner, &ButtonOwner::Tip);
    Panekit::IButton* b2 = display_->CreateImageButton(0, 0, "Snap", tip, &click, 2);
    Panekit::IButton* b5 = display_->CreateImageButton(0, 0, "Record", tip, &click, 5);
    Panekit::IButton* b11 = display_->CreateImageButton(0, 0, "Close", tip, &click, 11);
    ASSERT_TRUE(b2 && b5 && b11);
    // Places run from 0 to 11, so 12 is the first one refused, and no button is made for it.
    EXPECT_EQ(display_->CreateImageButton(0, 0, "X", tip, &click, 12), nullptr);
    // The new buttons get their positions in this layout.
    EXPECT_EQ(Call("RelayoutViews", Json::Value()), true);
    // One window without border: the inner rectangle is the whole 200-pixel cell.
    struct Expect {
        Panekit::IButton* button;
        float left;
        float right;
    };
    // Buttons are 12 pixels wide with 1 between them, packed from 2 pixels before the right edge:
    // 198 - 12 = 186, then 185 - 12 = 173, then 172 - 12 = 160. The higher place lies further
    // right, and the empty places between 5 and 11 take no room.
    const Expect expected[] = {{b2, 160, 172}, {b5, 173, 185}, {b11, 186, 198}};
    for (const Expect& e : expected) {
        // The button takes the click at its place; just left of it lies the next one.
        Click(platform::WM_LBUTTONDOWN, static_cast<int>(e.left) + 1, 5);
        ASSERT_FALSE(owner.clicks.empty());
        EXPECT_EQ(owner.clicks.back().first, e.button->GetId());
        EXPECT_EQ(owner.clicks.back().second, 2);
        EXPECT_EQ(e.button->GetState(), 3);
        // One pixel inside each end, so a button that is shifted or too narrow loses one of the
        // two clicks to its neighbour or to the strip.
        Click(platform::WM_LBUTTONDOWN, static_cast<int>(e.right) - 1, 5);
        EXPECT_EQ(owner.clicks.back().first, e.button->GetId());
    }
    // A hidden button leaves no gap.
    EXPECT_TRUE(display_->SetButtonVisible(b5, false));
    Call("RelayoutViews", Json::Value());
    owner.clicks.clear();
    // Pixel 174 belonged to the hidden button, 173 to 185; after the layout its left neighbour has
    // moved there and takes the click. The clicks were cleared first, so the one found is this
    // one.
    Click(platform::WM_LBUTTONDOWN, 174, 5);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks.back().first, b2->GetId());
    // Not allowed to show, always allowed to hide.
    Json::Value show;
    show["bShow"] = false;
    EXPECT_EQ(Call("SetShowButton", show), true);
    EXPECT_FALSE(display_->SetButtonVisible(b5, true));
    EXPECT_TRUE(display_->SetButtonVisible(b2, false));
}

TEST_F(CMultiVideoDisplayTest, ShowOneButtonChecksItsIndexAndTheToolbarGivesItsStripBack) {
    CreateDisplay(1);
    Json::Value params;
    params["nodeIndex"] = 0;
    params["bShow"] = true;
    // The two values just outside the places 0 to 11.
    for (int index : {-1, 12}) {
        params["buttonIndex"] = index;
        EXPECT_EQ(Call("ShowOneButton", params), false);
    }
    params["buttonIndex"] = 4;
    // A valid place without a button is not an error: the call has nothing to show and still
    // answers true. Only a wrong place or a wrong node makes it false.
    EXPECT_EQ(Call("ShowOneButton", params), true) << "an empty place";
    Panekit::IButton* button = display_->CreateImageButton(0, 0, "Audio", {}, nullptr, 4);
    ASSERT_NE(button, nullptr);
    params["bShow"] = false;
    EXPECT_EQ(Call("ShowOneButton", params), true);
    EXPECT_FALSE(button->IsVisible());
    params["bShow"] = true;
    EXPECT_EQ(Call("ShowOneButton", params), true);
    EXPECT_TRUE(button->IsVisible());
    params["nodeIndex"] = 5;
    EXPECT_EQ(Call("ShowOneButton", params), false);

    Json::Value visible;
    visible["visible"] = false;
    EXPECT_EQ(Call("ShowToolbar", visible), true);
    EXPECT_FALSE(display_->IsTitleBarShown(0));
    // With the strip gone the video starts at 0 instead of 16 and keeps its lower edge. A node
    // that doesn't exist answers that its title bar isn't shown, like a hidden one.
    ExpectRect(RectOf(Window(0).videoView), 0, 0, 640, 480, "the strip's pixels go to the video");
    ExpectRect(RectOf(Window(0).toolbarView), 0, 0, 0, 0, "strip hidden");
    EXPECT_FALSE(display_->IsTitleBarShown(3));
}

TEST_F(CMultiVideoDisplayTest, ModuleModeClearsTextsAndSignalsOnlyChanges) {
    CreateDisplay(1);
    std::vector<int> modes;
    struct Sink {
        std::vector<int>* modes;
        void OnMode(int mode) { modes->push_back(mode); }
    } sink{&modes};
    Foundation::ConnectHostSignal(&context_, "ModeChangedSignal",
                                  fastdelegate::FastDelegate1<int>(&sink, &Sink::OnMode));
    Json::Value text;
    text["nodeIndex"] = 0;
    text["text"] = "hello";
    EXPECT_EQ(Call("SetVideoWindowText", text), true);
    Json::Value mode;
    mode["nMode"] = 0;
    // 0 is already the current mode, so the request succeeds without a signal; the change to 2
    // raises exactly one.
    EXPECT_EQ(Call("SetModuleMode", mode), true);
    EXPECT_TRUE(modes.empty());
    mode["nMode"] = 2;
    EXPECT_EQ(Call("SetModuleMode", mode), true);
    EXPECT_EQ(modes, std::vector<int>{2});
    EXPECT_EQ(Display().ModuleMode(), 2);
}

// ---- Prompts and picture-in-picture ---------------------------------------------------------------

TEST_F(CMultiVideoDisplayTest, StreamInformationIsWrittenByProductAndButtons) {
    struct Case {
        const char* field;
        bool buttonsShown;
        bool showResolution;
        const char* left;
        const char* right;
    };
    // The resolution moves to the right text only when the buttons are hidden and so leave that
    // side free; with buttons it follows the bit rate on the left after two spaces. Switched off,
    // it appears on neither side. ZORA puts the name in front as well.
    const Case cases[] = {
        {"ZORA", true, true, "Front_1_4096kbps_M  1920 * 1080", ""},
        {"Camera", false, true, "4096kbps", "1920 * 1080"},
        {"Camera", false, false, "4096kbps", ""},
        {"Camera", true, true, "4096kbps  1920 * 1080", ""},
        {"Camera", true, false, "4096kbps", ""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        facts_.productField = c.field;
        CreateDisplay(1);
        Json::Value params;
        params["enable"] = c.showResolution;
        Call("EnablDisplayResolution", params);
        if (!c.buttonsShown) {
            Json::Value visible;
            visible["visible"] = false;
            Call("SetVisibilityOfAllButtons", visible);
        }
        const int id = Window(0).windowId;
        EXPECT_TRUE(prompts_->ShowStreamInfo(id, "FrontDoorCameraNumberOne", 0, 0, 4096, 1920, 1080));
        const std::string what = std::string(c.field) + (c.buttonsShown ? " buttons" : "");
        std::string left = c.left;
        if (std::string(c.field) == "ZORA") {
            // This replaces the row's left text for ZORA, so a change to what that product should
            // show belongs here and not in the table.
            left = "FrontDoorCamera_1_4096kbps_M  1920 * 1080";  // the name cut to 15 characters
        }
        EXPECT_EQ(TextOf(Window(0).leftText), left) << what;
        EXPECT_EQ(TextOf(Window(0).rightText), c.right) << what;
        // Stream information is taken only for the window's own id; its bottom view's is refused.
        EXPECT_FALSE(prompts_->ShowStreamInfo(Window(0).bottomViewId, "x", 0, 0, 1, 1, 1));
    }
}

TEST_F(CMultiVideoDisplayTest, ErrorPromptsAreTranslatedAndCleared) {
    CreateDisplay(2);
    const int id = Window(1).windowId;
    Json::Value table;
    // The English text itself is the key of the table. A prompt without an entry, like the second
    // one below, is shown as it is.
    table["table"] = R"({"No Play right!": "Keine Rechte"})";
    ASSERT_EQ(Call("SetTranslationTable", table), true);
    EXPECT_TRUE(prompts_->ShowErrorPrompt(0, 0, id, Partsdeck::IPromptDisplaySet::NoPlayRight));
    EXPECT_EQ(TextOf(Window(1).centreText), "Keine Rechte");
    EXPECT_TRUE(prompts_->ShowErrorPrompt(0, 0, id, Partsdeck::IPromptDisplaySet::ResourcesLimited));
    EXPECT_EQ(TextOf(Window(1).centreText), "resource is limited, open video failed!");
    EXPECT_TRUE(
        prompts_->ShowErrorPrompt(0, 0, id, static_cast<Partsdeck::IPromptDisplaySet::PromptErrorCode>(9)));
    EXPECT_EQ(TextOf(Window(1).centreText), "resource is limited, open video failed!");
    EXPECT_TRUE(prompts_->ShowErrorPrompt(0, 0, 4242, Partsdeck::IPromptDisplaySet::NoPlayRight));
    // Fills the left text, so the following ClearPrompt is seen to empty both it and the centre.
    prompts_->ShowStreamInfo(id, "a", 0, 0, 1, 2, 3);
    EXPECT_TRUE(prompts_->ClearPrompt(id));
    EXPECT_EQ(TextOf(Window(1).centreText), "");
    EXPECT_EQ(TextOf(Window(1).leftText), "");
    EXPECT_TRUE(prompts_->ClearPrompt(4242));
}

// The stream information of every tick clears a prompt of the display's own but leaves a page's
// text, which goes when the page changes it or the video closes; a prompt replaces it.
TEST_F(CMultiVideoDisplayTest, StreamInformationClearsTheDisplaysPromptsAndKeepsAPagesText) {
    CreateDisplay(1);
    const int id = Window(0).windowId;
    Json::Value text;
    text["nodeIndex"] = 0;
    text["text"] = "HELLO-TEXT";
    ASSERT_EQ(Call("SetVideoWindowText", text), true);
    for (int tick = 0; tick < 3; ++tick) {
        EXPECT_TRUE(prompts_->ShowStreamInfo(id, "a", 0, 0, 1, 2, 3));
    }
    EXPECT_EQ(TextOf(Window(0).centreText), "HELLO-TEXT");
    // From here the centre text belongs to the display, and the next tick may clear it; the page's
    // text it replaced does not come back.
    EXPECT_TRUE(prompts_->ShowErrorPrompt(0, 0, id, Partsdeck::IPromptDisplaySet::NoPlayRight));
    EXPECT_EQ(TextOf(Window(0).centreText), "No Play right!");
    EXPECT_TRUE(prompts_->ShowStreamInfo(id, "a", 0, 0, 1, 2, 3));
    EXPECT_EQ(TextOf(Window(0).centreText), "") << "the display's prompt goes with the stream";
    ASSERT_EQ(Call("SetVideoWindowText", text), true);
    EXPECT_TRUE(prompts_->ClearPrompt(id));
    EXPECT_EQ(TextOf(Window(0).centreText), "") << "the video closed";
    ASSERT_EQ(Call("SetVideoWindowText", text), true);
    // Closing has to reset the mark of who wrote the text. If it still said the display, this tick
    // would wipe the text the page has just set.
    EXPECT_TRUE(prompts_->ShowStreamInfo(id, "a", 0, 0, 1, 2, 3));
    EXPECT_EQ(TextOf(Window(0).centreText), "HELLO-TEXT") << "after a close the page's text is its own again";
}

TEST_F(CMultiVideoDisplayTest, TheBackgroundPictureHidesOnlyWhileAPlayerIsActive) {
    struct Players {
        int active = 0;
        int Active(int) { return active; }
    } players;
    players_->GetActivePlayer.bind(&players, &Players::Active);
    CreateDisplay(1);
    const int id = Window(0).windowId;
    // The request is accepted, but with no active player there is no video to uncover, so the
    // picture stays. Hiding it needs a nonzero player; showing it, further down, is simply carried
    // out.
    EXPECT_TRUE(display_->SetWindowPictureVisible(id, false));
    EXPECT_TRUE(IsShown(Window(0).picture));
    players.active = 7;
    display_->SetWindowPictureVisible(id, false);
    EXPECT_FALSE(IsShown(Window(0).picture));
    display_->SetWindowPictureVisible(id, true);
    EXPECT_TRUE(IsShown(Window(0).picture));
    // The id chooses the surface: the inset window's id hides its own fill and not the main
    // picture.
    display_->SetWindowPictureVisible(Window(0).pipWindowId, false);
    EXPECT_FALSE(IsShown(Window(0).pipFill));
}

TEST_F(CMultiVideoDisplayTest, TheSuspendedWindowTakesTheVideoAreasCorner) {
    CreateDisplay(1, 640, 496);
    const Avcore::DisplayWindow& w = Window(0);
    for (int id : {w.bottomViewId, w.windowId, w.pipWindowId, w.toolbarViewId}) {
        // Any of the node's four ids leads to the same inset, so callers may pass whichever they
        // hold; the switching below is done once with the tool bar's id and once with the video's.
        EXPECT_EQ(suspended_->GetSuspendedWindow(id), w.pipWindowId);
    }
    EXPECT_EQ(suspended_->GetSuspendedWindow(999), -1);
    EXPECT_FALSE(suspended_->SetSuspendedWindow(999, true));
    EXPECT_TRUE(suspended_->SetSuspendedWindow(w.toolbarViewId, true));
    // The inset is 200 x 200 and ends where the video area does: 640 - 200 = 440 across, 496 - 200
    // = 296 down.
    ExpectRect(RectOf(w.pipView), 440, 296, 640, 496, "PiP in the corner");
    EXPECT_TRUE(suspended_->SetSuspendedWindow(w.windowId, false));
    ExpectRect(RectOf(w.pipView), 0, 0, 0, 0, "PiP hidden");
}

TEST_F(CMultiVideoDisplayTest, PairedInsetsAreReportedThroughThePipSignal) {
    std::vector<std::pair<int, bool>> changes;
    struct Sink {
        std::vector<std::pair<int, bool>>* changes;
        bool OnPip(int id, bool on) {
            changes->emplace_back(id, on);
            return true;
        }
    } sink{&changes};
    CreateDisplay(4);
    ASSERT_TRUE(pip_->ConnectPipChange(Partsdeck::IPipWinCtrlSet::PipChangeHandler(&sink, &Sink::OnPip)));
    Json::Value params;
    params["viewNum"] = 4;
    params["beginIndex"] = 0;
    params["mode"] = 3;
    // Four windows in mode 3 make two pairs, 0 with 1 and 2 with 3, and only the insets 1 and 3
    // are signalled, in that order. Going back to mode 1 signals the same two with false, which
    // makes four.
    Call("ShowViews", params);
    EXPECT_EQ(changes,
              (std::vector<std::pair<int, bool>>{{Window(1).windowId, true}, {Window(3).windowId, true}}));
    // 0 is no window's id, as ids start at 1, and the first pair's large window is answered;
    // without pairs the answer is -1.
    EXPECT_EQ(display_->GetPairedFirstWindow(0, 0), Window(0).windowId);
    params["mode"] = 1;
    Call("ShowViews", params);
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes.back(), (std::pair<int, bool>{Window(3).windowId, false}));
    EXPECT_EQ(display_->GetPairedFirstWindow(0, 0), -1);
}

TEST_F(CMultiVideoDisplayTest, ThePairedFirstWindowIsTheLargeWindowOfTheAskingWindowsPair) {
    CreateDisplay(4);
    struct Case {
        int viewNum;
        int beginIndex;
        std::vector<std::pair<int, int>> windowAndLarge;  // node of the window asked about, node answered
    };
    const Case cases[] = {
        {2, 0, {{0, 0}, {1, 0}}},
        {2, 1, {{1, 1}, {2, 1}}},
        {2, 2, {{2, 2}, {3, 2}}},
        {4, 0, {{1, 0}, {3, 2}}},
    };
    for (const Case& c : cases) {
        Json::Value params;
        params["viewNum"] = c.viewNum;
        params["beginIndex"] = c.beginIndex;
        params["mode"] = 3;
        Call("ShowViews", params);
        for (const auto& [node, large] : c.windowAndLarge) {
            EXPECT_EQ(display_->GetPairedFirstWindow(Window(node).windowId, 0), Window(large).windowId)
                << "{" << c.viewNum << ", " << c.beginIndex << ", 3}, window " << node;
        }
    }
}

}  // namespace
