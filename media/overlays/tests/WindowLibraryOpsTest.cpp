// Window operations draw only through the window library's objects: a view's drawing object for a
// device context, the view's own device contexts and off-screen images. Against the stand-in,
// loaded by module name as the component loads it; the pictures are read back from the rasters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "framework/ModuleManager.h"
#include "media/players/PanekitLibrary.h"
#include "platform/DrawingContext.h"

namespace {

using Panekit::wpColor;
using Panekit::wpPoint;

const wpColor kRed{255, 0, 0, 1.0f};
const wpColor kBlue{0, 0, 255, 1.0f};

class WindowLibraryOpsTest : public ::testing::Test {
  protected:
    // Each step needs the one before: the folder and ResolveFunction are set before CreateView
    // looks up the library through the context, the view then makes the device context, and that
    // leads to its renderer. Without PP_OUT_DIR the current folder is searched.
    void SetUp() override {
        const char* dir = std::getenv("PP_OUT_DIR");
        modules_.SetHostFolder(dir == nullptr ? "." : dir);
        context_.ResolveFunction.bind(&modules_, &ModuleManager::ResolveFunction);
        view_ = Avcore::PanekitLibrary::CreateView(context_, "video");
        ASSERT_NE(view_, nullptr);
        dc_ = view_->CreateDC(0, 80, 60);
        ASSERT_NE(dc_, nullptr);
        render_ = view_->GetRenderer(dc_);
        ASSERT_NE(render_, nullptr);
    }
    void TearDown() override { Avcore::PanekitLibrary::DestroyView(context_, view_); }

    // Reads the pixels behind the library's handle by treating it as a platform drawing context.
    // The reference holds only while dc_ and its view exist.
    platform::Raster& Raster() {
        return *platform::DrawingContext::fromHandle(reinterpret_cast<platform::HDC>(dc_))->target();
    }

    // Declared before context_, whose ResolveFunction is bound to it, so it is also destroyed
    // after it.
    ModuleManager modules_;
    ComponentContext context_{};
    Panekit::IView* view_ = nullptr;
    HDC dc_ = nullptr;
    Panekit::IWindowRender* render_ = nullptr;
};

// The shapes do not overlap, so each pixel read belongs to one of them. The outline spans 10 to 30
// across and 10 to 20 down, which puts (10, 15) on its left side and (20, 15) in its middle.
TEST_F(WindowLibraryOpsTest, OutlinesLinesAndFillsLandInTheDeviceContext) {
    const wpRect clip{0, 0, 80, 60};
    render_->FillRectangle(dc_, &clip, wpPoint{40, 30}, wpPoint{60, 50}, kBlue);
    render_->DrawRectangle(dc_, &clip, wpPoint{10, 10}, wpPoint{30, 20}, 0, 1.0f, kRed);
    render_->DrawLine(dc_, &clip, wpPoint{0, 55}, wpPoint{30, 55}, 0, 1.0f, kRed);
    const platform::Raster& raster = Raster();
    EXPECT_EQ(raster.pixel(45, 35), platform::rgb(0, 0, 255)) << "filled";
    EXPECT_EQ(raster.pixel(10, 15), platform::rgb(255, 0, 0)) << "left side of the outline";
    EXPECT_EQ(raster.pixel(20, 10), platform::rgb(255, 0, 0)) << "top side";
    EXPECT_NE(raster.pixel(20, 15), platform::rgb(255, 0, 0)) << "an outline leaves the inside";
    EXPECT_EQ(raster.pixel(15, 55), platform::rgb(255, 0, 0)) << "line";
}

TEST_F(WindowLibraryOpsTest, TextIsMeasuredBeforeItIsDrawn) {
    Panekit::wpPen pen{255, 255, 255, 1.0f, 16.0f, "Tahoma"};
    const wpRect box{0, 0, 80, 60};
    float width = 0;
    float height = 0;
    EXPECT_TRUE(render_->MeasureText(dc_, &box, &pen, "Zoom", &width, &height));
    EXPECT_GT(width, 0.0f);
    EXPECT_GT(height, 0.0f);
    // A null text is answered with false.
    EXPECT_FALSE(render_->MeasureText(dc_, &box, &pen, nullptr, &width, &height));
}

TEST_F(WindowLibraryOpsTest, OffScreenImagePaintsIntoTheDeviceContext) {
    std::shared_ptr<Panekit::IVirtualImage> image;
    // An image without width is refused.
    EXPECT_FALSE(render_->CreateVirtualImage(&image, 0, 10));
    ASSERT_TRUE(render_->CreateVirtualImage(&image, 40, 30));
    ASSERT_NE(image, nullptr);
    // Drawing goes into the image's own pixels and reaches the device context with PaintTo. The
    // left side at x = 5 shows up at x = 5 there, so the image is placed at the origin.
    image->DrawRectangle(wpPoint{5, 5}, wpPoint{20, 20}, 1, 0.0f, kRed);
    EXPECT_FALSE(image->DrawImage("/no/such/picture.png", wpRect{0, 0, 10, 10}, nullptr, nullptr));
    ASSERT_TRUE(image->PaintTo(dc_));
    EXPECT_EQ(Raster().pixel(5, 10), platform::rgb(255, 0, 0));
    int width = 0;
    int height = 0;
    EXPECT_FALSE(render_->GetImageSize("/no/such/picture.png", &width, &height));
}

}  // namespace
