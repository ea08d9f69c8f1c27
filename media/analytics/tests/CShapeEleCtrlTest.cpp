// The heat-map element: switched on and off by the page, fed bitmap files through the
// shape-element set, following a double click into and out of full screen. The display, the live
// players and the full-screen slots are fakes; the element is the window library stand-in's.
#include "media/analytics/CShapeEleCtrl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "media/overlays/tests/OverlayHost.h"

namespace {

using OverlayTesting::OverlayHost;

class ShapeElementTest : public OverlayHost {
  protected:
    void SetUp() override {
        if (!UseWindowLibrary()) {
            GTEST_SKIP() << "the window library is not built";
        }
        clearLog_ = reinterpret_cast<Panekit::Fn::TestClearCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_ClearCallLog"));
        callLog_ = reinterpret_cast<Panekit::Fn::TestCallLog>(
            context_.ResolveFunction(Panekit::kModule, "PanekitTest_CallLog"));
        ASSERT_NE(clearLog_, nullptr);
        ASSERT_NE(callLog_, nullptr);
        clearLog_();
        live_ = RegisterEmpty<Partsdeck::IRealtimeStreamPlayerSet>();
        live_->SetPlayWithoutWindow.bind(this, &ShapeElementTest::SetFluency);
        shapes_ = RegisterEmpty<Partsdeck::IShapeEleDrawSet>();
        display_->UnregisterWinEventHandler.bind(this, &ShapeElementTest::Unregister);
        display_->EnterFullScreen.bind(this, &ShapeElementTest::Enter);
        display_->ExitFullScreen.bind(this, &ShapeElementTest::Exit);
        display_->IsFullScreen.bind(this, &ShapeElementTest::IsFull);
        display_->GetWindowCellRect.bind(this, &ShapeElementTest::VideoRect);
        fakes_.screenRects[fakes_.selectedWindow] = wpRect{0, 0, 300, 200};
        ctrl_ = std::make_unique<Avcore::CShapeEleCtrl>(&context_);
        StartUp();
    }
    void TearDown() override { ctrl_.reset(); }

    // The calls the window library logged whose text starts with `prefix`.
    std::vector<std::string> Logged(const std::string& prefix) {
        std::string text(static_cast<std::size_t>(callLog_(nullptr, 0)), '\0');
        text.resize(static_cast<std::size_t>(callLog_(text.data(), static_cast<int>(text.size()))));
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    bool Enable(bool on) {
        Json::Value params;
        params["bEnable"] = on;
        return Call("EnableHeatMap", params).asBool();
    }
    bool DoubleClick(int window = -1) { return Mouse(7, 10, 10, window); }

    // A 4 x 2 bitmap file of 24 bits, red, in the test's folder.
    std::string WriteBitmap() {
        const std::string folder = OverlayTesting::MakeTempFolder("shape-element");
        path_ = folder + "/heat.bmp";
        const unsigned char header[54] = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0,
                                          0,   2,   0,  0, 0, 1, 0, 24, 0};
        std::vector<unsigned char> bytes(header, header + 54);
        for (int i = 0; i < 8; ++i) {
            bytes.insert(bytes.end(), {0, 0, 255});
        }
        FILE* file = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path_;
    }

    void SetFluency(int value) { fluency_.push_back(value); }
    bool Unregister(int window, Foundation::IWinEventHandler* handler) {
        unregistered_.push_back(window);
        return fakes_.handlers.Remove(window, handler);
    }
    bool Enter() {
        calls_.push_back("enter");
        fullScreen_ = true;
        return true;
    }
    bool Exit() {
        calls_.push_back("exit");
        fullScreen_ = false;
        return true;
    }
    bool IsFull() { return fullScreen_; }
    wpRect VideoRect(int) { return fullScreen_ ? wpRect{0, 0, 1920, 1080} : wpRect{4, 20, 316, 236}; }

    Panekit::Fn::TestClearCallLog clearLog_ = nullptr;
    Panekit::Fn::TestCallLog callLog_ = nullptr;
    Foundation::CSharedPtr<Partsdeck::IRealtimeStreamPlayerSet> live_;
    Foundation::CSharedPtr<Partsdeck::IShapeEleDrawSet> shapes_;
    std::unique_ptr<Avcore::CShapeEleCtrl> ctrl_;
    std::vector<int> fluency_;
    std::vector<int> unregistered_;
    std::vector<std::string> calls_;
    bool fullScreen_ = false;
    std::string path_;
};

TEST_F(ShapeElementTest, EnablingSetsEveryLivePlayersFluencyAndPlacesTheElementOverTheWindow) {
    EXPECT_TRUE(Enable(true));
    EXPECT_TRUE(ctrl_->enabled());
    const std::vector<std::string> made = Logged("View.CreateElement");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], "View.CreateElement(\"ImageShape\")");
    EXPECT_EQ(Logged("Element.Place"), std::vector<std::string>{"Element.Place(0, 0, 300, 200)"});
    EXPECT_EQ(Logged("Element.Show").back(), "Element.Show(1)");
    EXPECT_EQ(fakes_.handlers.HandlersOf(fakes_.selectedWindow).size(), 1u);

    EXPECT_TRUE(Enable(false));
    EXPECT_FALSE(ctrl_->enabled());
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(0, 0, 0, 0)");
    EXPECT_EQ(Logged("Element.Show").back(), "Element.Show(0)");
    EXPECT_TRUE(fakes_.handlers.HandlersOf(fakes_.selectedWindow).empty());
    EXPECT_TRUE(Enable(true));
    EXPECT_EQ(Logged("View.CreateElement").size(), 1u) << "the element is made once and kept";
    EXPECT_EQ(fluency_, (std::vector<int>{1, 0, 1}));
}

TEST_F(ShapeElementTest, DisablingAfterAnotherWindowWasSelectedLeavesTheNewlySelectedOne) {
    const int first = fakes_.selectedWindow;
    ASSERT_TRUE(Enable(true));
    fakes_.selectedWindow = first + 1;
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
    ASSERT_EQ(fakes_.handlers.HandlersOf(first + 1).size(), 1u);
    PreRelease();
    EXPECT_TRUE(fakes_.handlers.HandlersOf(first).empty());
    EXPECT_TRUE(fakes_.handlers.HandlersOf(first + 1).empty());
    unregistered_.clear();
    ctrl_.reset();
    EXPECT_TRUE(unregistered_.empty()) << "nothing is left for the controller's end";
}

TEST_F(ShapeElementTest, DoubleClicksWhileEnabledToggleFullScreenAndMoveTheElementToTheVideo) {
    DoubleClick();
    EXPECT_TRUE(calls_.empty()) << "nothing joined before the first enable";
    ASSERT_TRUE(Enable(true));
    EXPECT_TRUE(DoubleClick());
    EXPECT_EQ(calls_, std::vector<std::string>{"enter"});
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(0, 0, 1920, 1080)");
    EXPECT_TRUE(DoubleClick());
    EXPECT_EQ(calls_, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(Logged("Element.Place").back(), "Element.Place(4, 20, 312, 216)");
}

TEST_F(ShapeElementTest, APictureBeforeTheFirstEnableIsIgnoredAndAfterItTheElementShowsIt) {
    ASSERT_FALSE(shapes_->DrawImageShape.empty());
    const std::string path = WriteBitmap();
    shapes_->DrawImageShape(path.c_str(), 1);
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
