// The heat-map element: switched on and off by the page, fed bitmap files through the
// shape-element set, lying over its window's video picture through full screen and every layout.
// The display, the live players and the full-screen slots are fakes; the element is the window
// library stand-in's.
#include "media/analytics/CShapeEleCtrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/IRealtimeStreamPlayerSet.h"
#include "media/analytics/tests/WindowLibraryLog.h"
#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

class ShapeElementTest : public OverlayHost {
  protected:
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        ASSERT_TRUE(AnalyticsTesting::ClearWindowLibraryLog(context_));
        live_ = RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>();
        // The display and player fakes are bound before StartUp, so the controller finds them in
        // place from its first call on.
        live_->SetPlayWithoutWindow.bind(this, &ShapeElementTest::PlayWithoutWindow);
        shapes_ = RegisterEmpty<Partsdeck::IShapeEleDrawSet>();
        display_->UnregisterWinEventHandler.bind(this, &ShapeElementTest::Unregister);
        display_->EnterFullScreen.bind(this, &ShapeElementTest::Enter);
        display_->ExitFullScreen.bind(this, &ShapeElementTest::Exit);
        display_->IsFullScreen.bind(this, &ShapeElementTest::IsFull);
        display_->GetWindowClientRect.bind(this, &ShapeElementTest::ViewPlace);
        display_->GetWindowDisplayRect.bind(this, &ShapeElementTest::ViewOwnRect);
        // Window 3 is the grid's second window, its video view letterboxed in its cell.
        places_[fakes_.selectedWindow] = wpRect{345, 18, 615, 238};
        ctrl_ = std::make_unique<Avcore::CShapeEleCtrl>(&context_);
        StartUp();
    }
    // The controller leaves its joined windows when it is destroyed, which calls Unregister and
    // writes to unregistered_. That member is declared after ctrl_ and would be destroyed before
    // it, so the controller has to go here, while the whole fixture still stands. A test that has
    // already reset it loses nothing, as resetting an empty pointer does nothing.
    void TearDown() override { ctrl_.reset(); }

    std::vector<std::string> Logged(const std::string& prefix) {
        return AnalyticsTesting::WindowLibraryCalls(context_, prefix);
    }
    bool Enable(bool on) {
        Json::Value params;
        params["bEnable"] = on;
        return Call("EnableHeatMap", params).asBool();
    }
    // The answer tells whether a handler took the click. Without an argument, -1 is handed on and
    // the host picks the window.
    bool DoubleClick(int window = -1) { return Mouse(7, 10, 10, window); }

    // A 4 x 2 bitmap file of 24 bits, red, in the test's folder.
    std::string WriteBitmap() {
        const std::string folder = OverlayTesting::MakeTempFolder("shape-element");
        path_ = folder + "/heat.bmp";
        const unsigned char header[54] = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0,
                                          0,   2,   0,  0, 0, 1, 0, 24, 0};
        std::vector<unsigned char> bytes(header, header + 54);
        // Eight pixels of three bytes, stored blue, green, red. A row is 4 * 3 = 12 bytes, already
        // a multiple of four as the format asks, so no padding is needed, and the file is 54 + 24
        // = 78 bytes long. Another picture size would need a changed header too.
        for (int i = 0; i < 8; ++i) {
            bytes.insert(bytes.end(), {0, 0, 255});
        }
        FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Closing writes out what is still buffered, so it must come before the path is handed to
        // a reader. The caller removes the file.
        std::fclose(file);
        return path_;
    }

    void PlayWithoutWindow(int value) { playWithoutWindow_.push_back(value); }
    // Notes the window even when the handler was not joined to it, then really removes the
    // handler, so tests can check both the request and its effect.
    bool Unregister(int window, Foundation::IWinEventHandler* handler) {
        unregistered_.push_back(window);
        return fakes_.handlers.Remove(window, handler);
    }
    bool Enter() {
        calls_.push_back("enter");
        // ViewPlace reads this flag, so a place asked for after the switch, even within the same
        // double click, is already the full-screen one.
        fullScreen_ = true;
        return true;
    }
    bool Exit() {
        calls_.push_back("exit");
        fullScreen_ = false;
        return true;
    }
    bool IsFull() { return fullScreen_; }
    // The video view's place in its parent, and its own rectangle.
    wpRect ViewPlace(int window) {
        // The same place whichever window is asked for: 800 - 160 = 640 wide and 480 high.
        if (fullScreen_) {
            return wpRect{160, 0, 800, 480};
        }
        auto found = places_.find(window);
        // A window without an entry has an empty place, so a test must fill in places_ for each
        // window whose picture it expects to be covered.
        return found == places_.end() ? wpRect{0, 0, 0, 0} : found->second;
    }
    // The same size moved to the origin: a place of 345, 18, 615, 238 becomes 0, 0, 270, 220.
    wpRect ViewOwnRect(int window) {
        const wpRect place = ViewPlace(window);
        return wpRect{0, 0, place.right - place.left, place.bottom - place.top};
    }

    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> live_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes_;
    std::unique_ptr<Avcore::CShapeEleCtrl> ctrl_;
    std::vector<int> playWithoutWindow_;
    std::vector<int> unregistered_;
    std::vector<std::string> calls_;
    bool fullScreen_ = false;
    std::map<int, wpRect> places_;
    std::string path_;
};

TEST_F(ShapeElementTest, EnablingPlacesTheElementOverTheWindowsPictureAndChangesNoPlayer) {
    EXPECT_TRUE(Enable(true));
    EXPECT_TRUE(ctrl_->enabled());
    const std::vector<std::string> made = Logged("View.CreateElement");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "View.CreateElement(\"ImageShape\")");
    // In the view's parent's coordinates: the view's place plus its own rectangle.
    EXPECT_EQ(Logged("Element.Place"), std::vector<std::string>{"Element.Place(345, 18, 270, 220)"});
    EXPECT_EQ(Logged("Element.Show").back(), "Element.Show(1)");
    EXPECT_EQ(fakes_.handlers.HandlersOf(fakes_.selectedWindow).size(), 1u);

    EXPECT_TRUE(Enable(false));
    EXPECT_FALSE(ctrl_->enabled());
    // Disabling both empties the element's place and hides it, and the handler leaves the window;
    // the element itself is kept for the next enable.
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(0, 0, 0, 0)");
    EXPECT_EQ(Logged("Element.Show").back(), "Element.Show(0)");
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
    EXPECT_TRUE(Enable(true));
    EXPECT_EQ(Logged("View.CreateElement").size(), 1u) << "the window's element is made once and kept";
    EXPECT_TRUE(playWithoutWindow_.empty()) << "a player opened meanwhile still plays in its window";
}

TEST_F(ShapeElementTest, EachWindowGetsItsOwnElementAndOnlyTheEnabledOneShows) {
    const int first = fakes_.selectedWindow;
    // 295 - 25 = 270 and 478 - 258 = 220, the same size as the first window, so only the position
    // tells the two placements apart.
    places_[first + 1] = wpRect{25, 258, 295, 478};
    ASSERT_TRUE(Enable(true));
    fakes_.selectedWindow = first + 1;
    ASSERT_TRUE(Enable(true));
    EXPECT_EQ(Logged("View.CreateElement").size(), 2u);
    // The first window's element is hidden, the second's lies over the second window's picture.
    EXPECT_EQ(Logged("Element.Place"),
              (std::vector<std::string>{"Element.Place(345, 18, 270, 220)", "Element.Place(0, 0, 0, 0)",
                                        "Element.Place(25, 258, 270, 220)"}));
    // Going back to the first window must find its earlier element, so the number made stays at
    // two.
    fakes_.selectedWindow = first;
    ASSERT_TRUE(Enable(true));
    EXPECT_EQ(Logged("View.CreateElement").size(), 2u);
}

TEST_F(ShapeElementTest, ALayoutOfItsWindowMovesTheElementAlongWhileEnabled) {
    const int window = fakes_.selectedWindow;
    ASSERT_TRUE(Enable(true));
    // The display's answer and the rectangle sent with the signal agree, so the test holds
    // whichever of them the controller reads. The expected size is 110 - 10 = 100 by 70 - 20 = 50.
    places_[window] = wpRect{10, 20, 110, 70};
    regionChange_.Emit(window + 1, wpRect{0, 0, 50, 50});
    EXPECT_EQ(Logged("Element.Place").size(), 1u) << "another window's layout leaves it";
    regionChange_.Emit(window, wpRect{10, 20, 110, 70});
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(10, 20, 100, 50)");
    ASSERT_TRUE(Enable(false));
    // The place is still known and the signal still comes; only the disabled state keeps the
    // element at its empty place.
    regionChange_.Emit(window, wpRect{10, 20, 110, 70});
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(0, 0, 0, 0)")
        << "a disabled element stays hidden";
}

TEST_F(ShapeElementTest, DisablingAfterAnotherWindowWasSelectedLeavesTheNewlySelectedOne) {
    const int first = fakes_.selectedWindow;
    ASSERT_TRUE(Enable(true));
    fakes_.selectedWindow = first + 1;
    // Disabling goes by the window selected now, not by the one that was enabled, so it asks to
    // leave a window that was never joined and the first window keeps its handler.
    ASSERT_TRUE(Enable(false));
    EXPECT_EQ(unregistered_, std::vector<int>{first + 1});
    // Still joined to the first window, but disabled: its double click is not taken.
    EXPECT_EQ(fakes_.handlers.HandlersOf(first).size(), 1u);
    calls_.clear();
    EXPECT_FALSE(DoubleClick(first));
    EXPECT_TRUE(calls_.empty());
    // Going away, it leaves every window it joined.
    ctrl_.reset();
    EXPECT_TRUE(fakes_.handlers.HandlersOf(first).empty());
}

// Before the components are released (the display among them), the handler leaves every window
// it joined, so nothing calls into a display that has gone when the controller goes.
TEST_F(ShapeElementTest, BeforeTheComponentsAreReleasedEveryJoinedWindowIsLeft) {
    const int first = fakes_.selectedWindow;
    ASSERT_TRUE(Enable(true));
    fakes_.selectedWindow = first + 1;
    ASSERT_TRUE(Enable(true));
    ASSERT_EQ(fakes_.handlers.HandlersOf(first).size(), 1u);
    // Enabling a second window hides the first one's element but does not leave the first window,
    // so there are two joins to undo.
    ASSERT_EQ(fakes_.handlers.HandlersOf(first + 1).size(), 1u);
    PreRelease();
    EXPECT_TRUE(fakes_.handlers.HandlersOf(first).empty());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(first + 1).empty());
    // Forgets the requests made during the release, so that whatever appears afterwards comes from
    // the controller's destructor alone.
    unregistered_.clear();
    ctrl_.reset();
    EXPECT_TRUE(unregistered_.empty()) << "nothing is left for the controller's end";
}

TEST_F(ShapeElementTest, DoubleClicksWhileEnabledToggleFullScreenAndKeepTheElementOverThePicture) {
    DoubleClick();
    EXPECT_TRUE(calls_.empty()) << "nothing joined before the first enable";
    ASSERT_TRUE(Enable(true));
    EXPECT_TRUE(DoubleClick());
    EXPECT_EQ(calls_, std::vector<std::string>{"enter"});
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(160, 0, 640, 480)");
    // The second click finds the display in full screen and leaves it. The element is placed again
    // after each switch, which is why its last place follows the flag both ways.
    EXPECT_TRUE(DoubleClick());
    EXPECT_EQ(calls_, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(345, 18, 270, 220)");
}

TEST_F(ShapeElementTest, APictureBeforeTheFirstEnableIsIgnoredAndAfterItTheElementShowsIt) {
    ASSERT_FALSE(shapes_->DrawImageShape.empty());
    const std::string path = WriteBitmap();
    shapes_->DrawImageShape(path.c_str(), 1);
    // A null path is passed as well and must be as harmless as a real one; neither may reach the
    // element, which does not exist yet.
    shapes_->DrawImageShape(nullptr, 1);
    EXPECT_TRUE(Logged("Element.LoadBitmapFile").empty());
    ASSERT_TRUE(Enable(true));
    shapes_->DrawImageShape(path.c_str(), 1);
    EXPECT_EQ(Logged("Element.LoadBitmapFile"),
              std::vector<std::string>{"Element.LoadBitmapFile(\"" + path + "\", 1)"});
    std::remove(path.c_str());
    ctrl_.reset();
    EXPECT_TRUE(shapes_->DrawImageShape.empty()) << "no picture reaches a controller that is gone";
}

}  // namespace
