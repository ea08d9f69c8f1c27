// What a rectangle drawn with the mouse leaves in its window's raster when its player draws it
// through the window library's render object.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/Windows.h"
#include "rules/shapes/CRulepen.h"
#include "rules/shapes/tests/RulepenHost.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace {

using platform::Windows;

constexpr int kNode = 0;
constexpr int kPlayer = 4;
constexpr int kWidth = 704;
constexpr int kHeight = 576;

struct PanekitLibrary {
    platform::DynamicLibrary library;
    Panekit::Fn::CreateMainView createMainView = nullptr;
    Panekit::Fn::DestroyMainView destroyMainView = nullptr;
    Panekit::Fn::CreateView createView = nullptr;
    Panekit::Fn::DestroyView destroyView = nullptr;
};

// Loads the library once, at the first call, and keeps it for both tests, since the function
// pointers are valid only while it stays loaded. PP_OUT_DIR names its directory, and the current
// one is used when that is not set.
PanekitLibrary& Panekit() {
    static PanekitLibrary lib = [] {
        PanekitLibrary l;
        const char* dir = std::getenv("PP_OUT_DIR");
        l.library = platform::DynamicLibrary::load(std::string(dir == nullptr ? "." : dir) + "/Panekit.so");
        l.createMainView = l.library.function<Panekit::Fn::CreateMainView>("CreateMainView");
        l.destroyMainView = l.library.function<Panekit::Fn::DestroyMainView>("DestroyMainView");
        l.createView = l.library.function<Panekit::Fn::CreateView>("CreateView");
        l.destroyView = l.library.function<Panekit::Fn::DestroyView>("DestroyView");
        return l;
    }();
    return lib;
}

class RectangleRasterTest : public RulepenTesting::RulepenHost {
  protected:
    void SetUp() override {
        RulepenHost::SetUp();
        // The function pointers used below come from the library, so none of them may be called
        // unless it has loaded.
        ASSERT_TRUE(Panekit().library.loaded()) << Panekit().library.error();
        Windows::setScreenSize(1280, 720);
        platform::WindowClass host;
        host.name = "RulepenTestHost";
        host.procedure = &Windows::defaultProcedure;
        Windows::registerClass(host);
        platform::WindowSpec spec;
        spec.className = "RulepenTestHost";
        spec.style = platform::WS_POPUP | platform::WS_VISIBLE;
        spec.width = kWidth;
        spec.height = kHeight;
        host_ = Windows::create(spec);
        mainView_ = Panekit().createMainView(host_, 0);
        ASSERT_NE(mainView_, nullptr);
        view_ = Panekit().createView("playview");
        ASSERT_TRUE(view_->GetLayoutItem()->Attach(mainView_->GetRootView()->GetLayoutItem(), 4, 1));
        mainView_->GetRootView()->GetLayoutItem()->AddChild(view_->GetLayoutItem());
        view_->Place(0, 0, kWidth, kHeight);
        view_->Commit();
        // The rectangle starts at (0, 0) and has the size of the view, so mouse points and raster
        // pixels are the same numbers.
        AddWindow(kNode, kPlayer, wpRect{0, 0, kWidth, kHeight});
        // Replaces the recording render object that the base SetUp has put there, so it must come
        // after that call.
        display_.render = view_->GetRenderer(nullptr);
    }
    void TearDown() override {
        // Waiting tasks run while the views still exist. Then the view goes before the main view
        // that holds it, and the windows are reset after both.
        RunPosted();
        Panekit().destroyView(view_);
        Panekit().destroyMainView(mainView_);
        Windows::resetForTests();
        RulepenHost::TearDown();
    }

    // A rectangle dragged with the mouse from (100, 100) to (300, 200), a 1-pixel pen, selected.
    Rulepen::CRulepen* DrawSelectedRectangle() {
        // With no data in Init the shape waits for the mouse. The kinds 5, 10 and 6 sent below are
        // press, move and release.
        Rulepen::CRulepen* shape = Create("Rectangle", kNode, kPlayer);
        shape->Init("Region", "", "");
        shape->ApplyStyleText(R"({"LineThickness": 1})");
        display_.Send(kNode, 5, 100, 100);
        display_.Send(kNode, 10, 300, 200);
        display_.Send(kNode, 6, 300, 200);
        return shape;
    }
    platform::ColorRef PixelAt(int x, int y) {
        return Windows::rasterCopy(view_->GetNativeWindow()).pixel(x, y);
    }

    HWND host_ = nullptr;
    Panekit::IMainView* mainView_ = nullptr;
    Panekit::IView* view_ = nullptr;
};

TEST_F(RectangleRasterTest, SelectedRectangleIsATwoPixelYellowOutlineWithHandles) {
    Rulepen::CRulepen* shape = DrawSelectedRectangle();
    ASSERT_EQ(shape->EditState(), 9);
    players_.Draw(kPlayer, kNode);

    const platform::ColorRef yellow = platform::rgb(255, 255, 0);
    struct Probe {
        int x;
        int y;
        bool outline;
    };
    // The top edge at y 100 fills rows 100 and 101 but neither 99 nor 102, so the second pixel
    // lies below the line; on the right edge it lies to the right. The handle at corner (100, 100)
    // is yellow at 97 and at 104 but not at 95, so it reaches past the outline on both sides.
    const std::vector<Probe> probes = {
        {200, 100, true}, {200, 101, true}, {200, 102, false}, {200, 99, false},   // top edge
        {300, 150, true}, {301, 150, true}, {302, 150, false}, {299, 150, false},  // right edge
        {200, 200, true}, {200, 201, true}, {150, 150, false},                     // bottom edge, inside
        {97, 97, true},   {104, 104, true}, {95, 95, false},                       // handle at corner 0
        {297, 203, true}, {303, 197, true},                                        // handle at corner 2
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(PixelAt(probe.x, probe.y) == yellow, probe.outline) << probe.x << ", " << probe.y;
    }
    // This fixture keeps no list of its shapes, so a test detaches its own before the view it
    // draws in is destroyed.
    shape->Detach();
}

// A relayout moves the window's view in its parent (the region signal gives that place); the
// outline is drawn in the view's own pixels, whole.
TEST_F(RectangleRasterTest, AfterARelayoutTheOutlineIsStillDrawnWhole) {
    Rulepen::CRulepen* shape = DrawSelectedRectangle();
    ASSERT_EQ(shape->EditState(), 9);
    // Only the place changes, not the size. If the place were added to the points, the left edge
    // would move from x 100 to 445 and the four pixels checked below would not be yellow.
    regionSignal_.Emit(kNode, wpRect{345, 18, 345 + kWidth, 18 + kHeight});
    players_.Draw(kPlayer, kNode);
    const platform::ColorRef yellow = platform::rgb(255, 255, 0);
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{100, 150}, {200, 100}, {300, 150}, {200, 200}}) {
        EXPECT_EQ(PixelAt(x, y), yellow) << x << ", " << y;
    }
    shape->Detach();
}

}  // namespace
