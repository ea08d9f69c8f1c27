// The media renderers drawing into a window library device context (the stand-in, loaded by module
// name): what each kind puts into its cell, read back from the raster, and the check boxes' hit test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <tuple>

#include "media/overlays/CCheckBoxRender.h"
#include "media/overlays/CMediaRenderFactory.h"
#include "media/overlays/CPictureRender.h"
#include "media/players/PanekitLibrary.h"
#include "media/players/tests/WindowsHost.h"
#include "platform/DrawingContext.h"
#include "platform/RunFolder.h"

namespace {

constexpr int kWindow = 7;
// Magenta is none of the colours the tests expect from a renderer, so a pixel that still holds it
// proves that nothing was painted there.
constexpr platform::ColorRef kUntouched = platform::rgb(255, 0, 255);
constexpr platform::ColorRef kWhite = platform::rgb(255, 255, 255);
constexpr platform::ColorRef kBlack = platform::rgb(0, 0, 0);
constexpr platform::ColorRef kGreen = platform::rgb(0, 255, 0);
constexpr platform::ColorRef kRed = platform::rgb(255, 0, 0);
constexpr platform::ColorRef kBlue = platform::rgb(0, 0, 255);

class MediaRenderItemsTest : public WindowsTesting::WindowsHost {
  protected:
    // The base class is set up first because the view is created from its context. The surface
    // comes from the view and its 600 x 300 device context, and binding SurfaceOf lets renderers
    // find it by window number. The raster is filled last, so every test begins on the marker
    // colour.
    void SetUp() override {
        WindowsHost::SetUp();
        view_ = Avcore::PanekitLibrary::CreateView(context_, "video");
        ASSERT_NE(view_, nullptr);
        dc_ = view_->CreateDC(0, 600, 300);
        ASSERT_NE(dc_, nullptr);
        surface_ = view_->GetRenderer(dc_);
        display_->GetWindowRenderer.bind(this, &MediaRenderItemsTest::SurfaceOf);
        Raster().fill(kUntouched);
    }
    void TearDown() override {
        // The view goes before the base class is torn down, the reverse of SetUp, because
        // destroying it still needs the context.
        Avcore::PanekitLibrary::DestroyView(context_, view_);
        WindowsHost::TearDown();
    }
    // Only kWindow has a surface. Any other number gets null, which is how kWindow + 1 stands for
    // a window that cannot be drawn to.
    Panekit::IWindowRender* SurfaceOf(int windowId, HDC) { return windowId == kWindow ? surface_ : nullptr; }
    // The pixels behind dc_, looked up on each call. The cast turns the window library's handle
    // type into the platform's, as both name the same drawing context.
    platform::Raster& Raster() {
        return *platform::DrawingContext::fromHandle(reinterpret_cast<platform::HDC>(dc_))->target();
    }
    // The mask keeps the low 24 bits, so whatever a renderer leaves in the top byte cannot upset a
    // comparison with the colour constants.
    platform::ColorRef Pixel(int x, int y) { return Raster().pixel(x, y) & 0xFFFFFF; }
    // The factory returns a raw pointer that the caller owns. The result is null for a kind it
    // does not know.
    std::unique_ptr<Avcore::IMediaRender> Make(const std::string& type) {
        return std::unique_ptr<Avcore::IMediaRender>(Avcore::CMediaRenderFactory().Create(type, &context_));
    }
    // Each call makes a new renderer, so nothing carries over from an earlier draw except the
    // pixels: the raster is not cleared in between. False means either an unknown kind or a
    // refusal by the renderer itself, so a misspelt type would also satisfy an EXPECT_FALSE.
    bool Draw(const std::string& type, const wpRect& cell, const char* media, const char* param,
              int window = kWindow) {
        auto render = Make(type);
        return render &&
               render->Draw(window, dc_, cell.left, cell.top, cell.right, cell.bottom, media, param);
    }
    // Whether any pixel of the rectangle has that colour.
    bool Holds(int left, int top, int right, int bottom, platform::ColorRef colour) {
        // Right and bottom are excluded: Holds(1, 31, 99, 77, c) looks at x 1 to 98 and y 31 to
        // 76.
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                if (Pixel(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }

    // Held from SetUp to TearDown. The device context and the surface below are obtained from this
    // view and are not released on their own.
    Panekit::IView* view_ = nullptr;
    HDC dc_ = nullptr;
    Panekit::IWindowRender* surface_ = nullptr;
};

TEST_F(MediaRenderItemsTest, TheFactoryKnowsFourKinds) {
    for (const char* type : {"CheckBox", "Picture", "PlainText", "SolidBox"}) {
        EXPECT_NE(Make(type), nullptr) << type;
    }
    EXPECT_EQ(Make("Video"), nullptr);
    EXPECT_EQ(Make("picture"), nullptr) << "names are compared as written";
}

// Every kind leaves a cell with a side below 10 pixels, and a window without a surface, untouched.
class TooSmallCellTest : public MediaRenderItemsTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, const char*>> {};

// The refused draws must come before the accepted one, since that one paints into the same area
// and would spoil the colour checks. A cell from 10 to 19 has a side of 9 and is refused, one from
// 10 to 20 has a side of 10 and is drawn.
TEST_P(TooSmallCellTest, DrawsNothing) {
    const auto [type, media] = GetParam();
    EXPECT_FALSE(Draw(type, wpRect{10, 10, 210, 19}, media, "")) << "9 pixels high";
    EXPECT_FALSE(Draw(type, wpRect{10, 10, 19, 210}, media, "")) << "9 pixels wide";
    EXPECT_FALSE(Draw(type, wpRect{10, 10, 210, 110}, media, "", kWindow + 1)) << "no surface";
    // The scanned area contains all three refused cells. Black and the dark grey of the next check
    // are the fills that other tests here find in text cells and in the BackGround picture.
    EXPECT_FALSE(Holds(0, 0, 300, 250, kBlack));
    EXPECT_FALSE(Holds(0, 0, 300, 250, platform::rgb(20, 20, 20)));
    EXPECT_TRUE(Draw(type, wpRect{10, 10, 210, 20}, media, "")) << "10 pixels are enough";
}

// Each kind is paired with media it accepts, so a false answer can only come from the cell's size
// or the absent surface.
INSTANTIATE_TEST_SUITE_P(EveryKind, TooSmallCellTest,
                         ::testing::Values(std::make_tuple("Picture", "BackGround"),
                                           std::make_tuple("PlainText", "text"),
                                           std::make_tuple("SolidBox", "text"),
                                           std::make_tuple("CheckBox", "0")));

// The answer does not tell whether pixels changed: with empty media the text kind blackens its
// cell and the picture kind leaves it alone, yet both return false. The two cells lie apart, so
// neither check sees the other's result.
TEST_F(MediaRenderItemsTest, EmptyMediaFillsTheCellButAnswersFalse) {
    EXPECT_FALSE(Draw("PlainText", wpRect{0, 0, 100, 100}, "", ""));
    EXPECT_EQ(Pixel(50, 50), kBlack);
    EXPECT_FALSE(Draw("Picture", wpRect{200, 0, 300, 100}, "", ""));
    EXPECT_EQ(Pixel(250, 50), kUntouched);
}

// The box of a 200 x 100 cell at the origin is (0, 30) - (100, 78); the caption "x" sits at its
// top left, so the colours are read away from it.
TEST_F(MediaRenderItemsTest, TwoColoursStartingWithWhiteUseTheTwoColourFill) {
    // With white first the split is horizontal. The box runs from y 30 to 78 with its middle at
    // 54, so y 40 falls in the upper half and y 70 in the lower.
    ASSERT_TRUE(Draw("SolidBox", wpRect{0, 0, 200, 100}, "x", R"({"FGColor":["#FFFFFF","#00FF00"]})"));
    EXPECT_EQ(Pixel(80, 40), kWhite) << "upper half in the first colour";
    EXPECT_EQ(Pixel(80, 70), kGreen) << "lower half in the second";
    EXPECT_EQ(Pixel(150, 50), kBlack) << "the cell outside the box";

    // With another first colour the split is vertical, at a third of the 100 pixel wide box: x 20
    // is left of about 33 and x 80 is right of it. The same cell is drawn again, so the new fill
    // has to cover the old one.
    ASSERT_TRUE(Draw("SolidBox", wpRect{0, 0, 200, 100}, "x", R"({"FGColor":["#FF0000","#00FF00"]})"));
    EXPECT_EQ(Pixel(20, 70), kRed) << "left third in the first colour";
    EXPECT_EQ(Pixel(80, 40), kGreen) << "the rest in the second";
    EXPECT_EQ(Pixel(80, 70), kGreen);

    ASSERT_TRUE(Draw("SolidBox", wpRect{0, 0, 200, 100}, "x", R"({"FGColor":["#0000FF"]})"));
    EXPECT_EQ(Pixel(80, 40), kBlue) << "one colour fills the box";
    EXPECT_EQ(Pixel(80, 70), kBlue);
    // x 100 is the right edge of the box, where the frame runs and the blue fill has ended.
    EXPECT_EQ(Pixel(100, 50), kWhite) << "the frame around the box";
}

TEST_F(MediaRenderItemsTest, CaptionColourComesFromTextColorAndAMalformedOneIsBlack) {
    const wpRect cell{0, 0, 200, 100};
    ASSERT_TRUE(Draw("SolidBox", cell, "MMM", R"({"FGColor":["#FFFFFF"]})"));
    // The scan stays one pixel inside the box, leaving out the frame and the black cell around it.
    // Any black found there could only come from the caption.
    EXPECT_FALSE(Holds(1, 31, 99, 77, kBlack)) << "white caption on the white box";
    // The hash and five digits make six characters where a full colour has seven. The caption then
    // turns black and not white, which is the colour used when TextColor is absent.
    ASSERT_TRUE(Draw("SolidBox", cell, "MMM", R"({"FGColor":["#FFFFFF"],"TextColor":"#12345"})"));
    EXPECT_TRUE(Holds(1, 31, 99, 77, kBlack)) << "six characters: black";
    ASSERT_TRUE(Draw("SolidBox", cell, "MMM", R"({"FGColor":["#FFFFFF"],"TextColor":"#FF0000"})"));
    EXPECT_TRUE(Holds(1, 31, 99, 77, kRed));
    EXPECT_FALSE(Holds(1, 31, 99, 77, kBlack));
}

// Checks drawing and hit testing together, because the hit test works on the corners that the draw
// has calculated. Each box starts one side and one gap after the last: 67 + 33 + 67 = 167, then
// 267. The vertical start is (60 - 33) / 2 = 13.5.
TEST_F(MediaRenderItemsTest, ThreeCheckBoxesWithTheirMarksAndAForgivingHitTest) {
    // Width 500: side 33, gap 67; the boxes start at x 67, 167 and 267, 13.5 from the top.
    const wpRect cell{0, 0, 500, 60};
    auto render = Make("CheckBox");
    ASSERT_TRUE(
        render->Draw(kWindow, dc_, cell.left, cell.top, cell.right, cell.bottom, "1", R"({"Max":3})"));
    // Cloning after the draw matters: the copy must carry the corners and the selected index, and
    // the checks below question the copy, not the original. The caller owns the clone.
    std::unique_ptr<Avcore::IMediaRender> copy(render->Clone());
    auto* boxes = dynamic_cast<Avcore::CCheckBoxRender*>(copy.get());
    ASSERT_NE(boxes, nullptr);
    ASSERT_EQ(boxes->BoxCorners().size(), 3u);
    EXPECT_FLOAT_EQ(boxes->BoxCorners().at(1).x, 167.0f);
    EXPECT_EQ(boxes->SelectedIndex(), 1);

    EXPECT_EQ(Pixel(67, 30), kWhite) << "box 0's left side";
    EXPECT_EQ(Pixel(83, 20), kBlack) << "box 0 is an empty square";
    // Box 1 starts at 167, so its middle is near 167 + 16 = 183.
    EXPECT_EQ(Pixel(183, 20), kBlue) << "the selected box 1, its vertical middle line";
    // Box 2 starts at 267. Thirds of its side of 33 put the lines at 267 + 11 = 278 and 267 + 22 =
    // 289, with 284 between them.
    EXPECT_EQ(Pixel(278, 20), kWhite) << "box 2's line at one third";
    EXPECT_EQ(Pixel(289, 20), kWhite) << "and at two thirds";
    EXPECT_EQ(Pixel(284, 20), kBlack) << "between box 2's lines";
    // The third box ends at 300 and a fourth would begin at 367, so the scan from 360 would meet
    // its left side.
    EXPECT_FALSE(Holds(360, 0, 500, 60, kWhite)) << "no fourth box";

    // The boxes end at 46.5, so y 61.5 still hits although it lies below the 60 pixel high cell,
    // while 67.5 misses. The margin below a box is therefore at least 15 and less than 21 pixels.
    EXPECT_EQ(boxes->HitTest(183, 13.5f + 33 + 15), 1) << "15 pixels below the second box";
    EXPECT_EQ(boxes->HitTest(183, 13.5f + 33 + 21), -1);
    // x 150 is 17 pixels left of box 1 and is already a miss, so the margin below the boxes does
    // not apply sideways to the same extent.
    EXPECT_EQ(boxes->HitTest(150, 30), -1) << "in the gap";
    EXPECT_EQ(boxes->HitTest(280, 30), 2);
    EXPECT_EQ(Make("Picture")->Clone(), nullptr) << "only the check boxes are copied";
}

TEST_F(MediaRenderItemsTest, PicturesAndTheirFrames) {
    const platform::RunFolder own("media-render-red");
    const std::string picture = own.File("red.png");
    platform::Raster red(40, 30);
    red.fill(kRed);
    ASSERT_TRUE(red.savePng(picture));

    const wpRect cell{100, 100, 300, 250};
    // One renderer is kept for both draws, unlike in the Draw helper, because it has to hold on to
    // the store of decoded pictures given to it below.
    auto render = Make("Picture");
    auto& pictures = dynamic_cast<Avcore::CPictureRender&>(*render);
    Avcore::DecodedPictures decoded;
    pictures.UsePictures(&decoded);
    // The draw answers true although the picture is absent from the store, and still paints the
    // frame. A caller cannot take true to mean that the picture is visible.
    ASSERT_TRUE(render->Draw(kWindow, dc_, cell.left, cell.top, cell.right, cell.bottom, picture.c_str(),
                             R"({"Mode":2})"));
    EXPECT_EQ(Pixel(110, 110), kUntouched)
        << "a picture not decoded yet is not drawn: the paint reads no file";
    EXPECT_EQ(Pixel(100, 200), kGreen) << "mode 2 frames the selected pane";
    Avcore::DecodedPictures::Place place;
    // The place is the key under which the pixels are stored, so it must match what the renderer
    // works out for the same cell: left 100, top 100, width 300 - 100 = 200, height 250 - 100 =
    // 150.
    ASSERT_TRUE(Avcore::CPictureRender::PlaceOf(picture.c_str(), Json::Value(), cell, &place));
    EXPECT_EQ(std::make_tuple(place.left, place.top, place.width, place.height, place.natural),
              std::make_tuple(100, 100, 200, 150, false));
    // Decoding and storing are separate steps done outside the draw. Once the pixels are stored,
    // repeating the identical draw finds them.
    decoded.Store(place, Avcore::DecodedPictures::Decode(place));
    ASSERT_TRUE(render->Draw(kWindow, dc_, cell.left, cell.top, cell.right, cell.bottom, picture.c_str(),
                             R"({"Mode":2})"));
    EXPECT_EQ(Pixel(110, 110), kRed) << "drawn at the cell's corner";
    EXPECT_EQ(Pixel(298, 248), kRed) << "scaled to the cell";
    // The right edge is excluded: the picture covers x 100 to 299.
    EXPECT_EQ(Pixel(300, 110), kUntouched);
    ASSERT_TRUE(Draw("Picture", wpRect{100, 100, 300, 250}, picture.c_str(), ""));
    // The separator lies one pixel outside the cell, at x 99 for a cell that starts at 100.
    EXPECT_EQ(Pixel(99, 200), platform::rgb(68, 68, 68)) << "other modes draw the separators";

    // BackGround is a reserved media name and not a file path: the cell gets a plain dark grey
    // fill.
    ASSERT_TRUE(Draw("Picture", wpRect{350, 0, 550, 150}, "BackGround", ""));
    EXPECT_EQ(Pixel(450, 75), platform::rgb(20, 20, 20));
}

TEST_F(MediaRenderItemsTest, ThePlaceOfACellsPictureFileAndWhatIsDecodedForIt) {
    const platform::RunFolder own("media-render-place");
    const std::string picture = own.File("blue.png");
    platform::Raster blue(40, 30);
    blue.fill(kBlue);
    ASSERT_TRUE(blue.savePng(picture));
    Avcore::DecodedPictures::Place place;
    const wpRect cell{0, 0, 200, 100};
    Json::Value centred;
    centred["Align"] = 1;
    // The whole numbers agree with the fractional rectangle checked in WherePicturesGo: 25.5 and
    // 0.5 become 25 and 0, and the size of 149.5 x 99.5 becomes 149 x 99.
    ASSERT_TRUE(Avcore::CPictureRender::PlaceOf(picture.c_str(), centred, cell, &place));
    EXPECT_EQ(std::make_tuple(place.left, place.top, place.width, place.height),
              std::make_tuple(25, 0, 149, 99));
    Json::Value own_size;
    own_size["Align"] = 3;
    // Align 3 keeps the 40 x 30 file unscaled, which the natural flag records. The decoded 30 x 20
    // matches the cell's right and bottom edges, so pixels beyond them are dropped.
    ASSERT_TRUE(Avcore::CPictureRender::PlaceOf(picture.c_str(), own_size, wpRect{10, 10, 30, 20}, &place));
    EXPECT_TRUE(place.natural);
    auto pixels = Avcore::DecodedPictures::Decode(place);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(std::make_pair(pixels->width(), pixels->height()), std::make_pair(30, 20))
        << "at its own size, kept as far as the cell reaches";
    // No place exists for the reserved name, as there is no file to decode, nor for the next cell,
    // whose width of 5 is below the minimum of 10 that drawing also demands.
    EXPECT_FALSE(Avcore::CPictureRender::PlaceOf("BackGround", Json::Value(), cell, &place));
    EXPECT_FALSE(
        Avcore::CPictureRender::PlaceOf(picture.c_str(), Json::Value(), wpRect{0, 0, 5, 100}, &place));
    place.path = own.File("missing.png");
    EXPECT_FALSE(Avcore::DecodedPictures::Decode(place)) << "a file that is not there decodes to nothing";
}

// The placement arithmetic is static and needs no drawing, so it is checked on bare rectangles.
TEST_F(MediaRenderItemsTest, WherePicturesGo) {
    const wpRect area{0, 0, 200, 100};
    const wpRect centred = Avcore::CPictureRender::Destination(area, 1, 40, 30);
    EXPECT_FLOAT_EQ(centred.left, 25.5f);
    EXPECT_FLOAT_EQ(centred.top, 0.5f);
    EXPECT_FLOAT_EQ(centred.right, 175.0f);
    EXPECT_FLOAT_EQ(centred.bottom, 100.0f);
    const wpRect own = Avcore::CPictureRender::Destination(wpRect{5, 5, 5, 50}, 1, 40, 30);
    EXPECT_EQ(own.right, 40) << "a flat area: the picture's own size";
    EXPECT_EQ(Avcore::CPictureRender::Destination(area, 3, 40, 30).bottom, 30);

    const wpRect cell{0, 0, 200, 100};
    // A picture that fits is centred at its own size: (200 - 40) / 2 = 80 and (100 - 30) / 2 = 35.
    const wpRect small = Avcore::CPictureRender::BackgroundDestination(cell, 40, 30);
    EXPECT_EQ(small.left, 80);
    EXPECT_EQ(small.top, 35);
    // A height of 120 exceeds the cell's 100, so the picture is reduced to 100 - 4 = 96.
    const wpRect tall = Avcore::CPictureRender::BackgroundDestination(cell, 40, 120);
    EXPECT_EQ(tall.bottom - tall.top, 96) << "the cell's height less 4";
    const wpRect wide = Avcore::CPictureRender::BackgroundDestination(cell, 400, 30);
    EXPECT_EQ(wide.right, 200) << "a picture that would leave the cell fills it";
    EXPECT_EQ(wide.top, 0);
}

}  // namespace
