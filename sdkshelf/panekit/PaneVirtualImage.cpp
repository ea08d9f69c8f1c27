/*
 * Draws texts, pictures, lines and a colour legend into one raster, then lays it over another
 * context or writes it to a file. Shapes and texts go through a short-lived PaneCanvas, pictures
 * through the lasting context, and both reach the same raster, so later calls lie over earlier
 * ones. Painting and saving leave the raster unchanged, so drawing can go on afterwards.
 */
#include "sdkshelf/panekit/PaneVirtualImage.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/FileNameParts.h"
#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PaneCanvas.h"
#include "sdkshelf/panekit/PaneText.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {
namespace {

// Cuts toward zero: 10.9 becomes 10 and -0.5 becomes 0.
int Whole(float value) {
    return static_cast<int>(value);
}

bool EndsWithBmp(const std::string& path) {
    std::string tail(platform::ExtensionOf(path));
    for (char& c : tail) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char can
        // hold in a non-ASCII path.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return tail == ".bmp";
}

// The legend's scale from hot (red, top) through yellow and green to cold (blue, bottom).
wpColor LegendColour(double hot) {
    const double t = std::clamp(hot, 0.0, 1.0);
    if (t > 0.66) {
        return wpColor{255, static_cast<float>(255 * (1 - t) / 0.34), 0, 0.8f};
    }
    if (t > 0.33) {
        return wpColor{static_cast<float>(255 * (t - 0.33) / 0.33), 255, 0, 0.8f};
    }
    return wpColor{0, static_cast<float>(255 * t / 0.33), static_cast<float>(255 * (0.33 - t) / 0.33), 0.8f};
}

}  // namespace

PaneVirtualImage::PaneVirtualImage(int width, int height)
    : bitmap_(platform::DrawingContext::createBitmap(width, height)), dc_(bitmap_) {}

void PaneVirtualImage::DrawText(wpPoint point, const wpPen* pen, const char* text, int flag) {
    PaneCallLog::Add("Image.DrawText", point, pen, text, flag);
    PaneCanvas canvas(*bitmap_, nullptr);
    PaneText::Draw(canvas, point.x, point.y, pen, text);
}

bool PaneVirtualImage::DrawBitmap(const void* pixels, int width, int height, int bits, int reserved,
                                  wpRect destination) {
    PaneCallLog::Add("Image.DrawBitmap", static_cast<const void*>(pixels), width, height, bits, reserved,
                     destination);
    platform::Raster picture;
    if (!PaneBitmap::FromRows(pixels, width, height, bits, picture)) {
        return false;
    }
    // Width and height are cut from the differences, not from the cut edges: left 10.6 and right
    // 20.4 give a start of 10 and a width of 9, not 10.
    DrawPicture(dc_, picture, Whole(destination.left), Whole(destination.top),
                Whole(destination.right - destination.left), Whole(destination.bottom - destination.top));
    return true;
}

// The two source pointers are neither read nor written. A picture that cannot be loaded leaves the
// image as it was.
bool PaneVirtualImage::DrawImage(const char* path, wpRect destination, int* /*sourceX*/, int* /*sourceY*/) {
    PaneCallLog::Add("Image.DrawImage", path, destination);
    auto picture = PictureFiles::Load(path == nullptr ? "" : path);
    if (!picture) {
        return false;
    }
    DrawPicture(dc_, *picture, Whole(destination.left), Whole(destination.top),
                Whole(destination.right - destination.left), Whole(destination.bottom - destination.top));
    return true;
}

// The image starts transparent: only what was drawn into it lies over the target.
bool PaneVirtualImage::PaintTo(HDC dc) {
    PaneCallLog::Add("Image.PaintTo");
    auto* target = platform::DrawingContext::fromHandle(dc);
    // Unlike PaneView::PaintCache there is no window to fall back on, so a handle without a
    // context or raster answers false.
    if (target == nullptr || target->target() == nullptr) {
        return false;
    }
    DrawPicture(*target, *bitmap_, 0, 0, bitmap_->width(), bitmap_->height());
    return true;
}

// Width and height count only for the ".bmp" case; the other two take their size from the picture
// on file or from this image.
bool PaneVirtualImage::SaveToFile(const char* path, int width, int height) {
    PaneCallLog::Add("Image.SaveToFile", path, width, height);
    if (path == nullptr) {
        return false;
    }
    if (EndsWithBmp(path)) {
        return PaneBitmap::WriteFile(path, *bitmap_, width, height);
    }
    // Onto a picture already in the file (a caption onto a captured picture) the image is laid
    // scaled to the picture's size, and the file keeps its format.
    auto picture = std::make_shared<platform::Raster>();
    bool jpeg = false;
    // A file that is absent, unreadable or empty of pixels is replaced by a PNG of the image
    // alone, whatever the path's extension.
    if (!PictureFiles::Read(path, *picture, &jpeg) || picture->empty()) {
        return bitmap_->savePng(path);
    }
    // The context draws into `picture` itself, which is then written back; `jpeg`, set by the
    // read, carries the file's format to the write.
    platform::DrawingContext onto(picture);
    DrawPicture(onto, *bitmap_, 0, 0, picture->width(), picture->height());
    return PictureFiles::Write(path, *picture, jpeg);
}

void PaneVirtualImage::MeasureText(const wpPen* pen, const char* text, float* width, float* height) {
    PaneCallLog::Add("Image.MeasureText", pen, text);
    PaneText::Measure(pen, text == nullptr ? "" : text, width, height);
}

// The clip gives the rows to fill, one colour each. Five rows get 1, 0.75, 0.5, 0.25 and 0, so the
// first is pure red and the last pure blue; a single row is taken as hot, which avoids dividing by
// zero.
void PaneVirtualImage::FillLegendBox(wpRect rect) {
    PaneCallLog::Add("Image.FillLegendBox", rect);
    PaneCanvas canvas(*bitmap_, &rect);
    const platform::Rect& area = canvas.clip();
    for (int y = area.top; y < area.bottom; ++y) {
        const double hot = area.height() <= 1 ? 1.0 : 1.0 - static_cast<double>(y - area.top) / (area.height() - 1);
        canvas.FillRect(static_cast<float>(area.left), static_cast<float>(y), static_cast<float>(area.right),
                        static_cast<float>(y + 1), LegendColour(hot));
    }
}

void PaneVirtualImage::DrawLine(wpPoint from, wpPoint to, int style, float width, wpColor color) {
    PaneCallLog::Add("Image.DrawLine", from, to, style, width, color);
    PaneCanvas canvas(*bitmap_, nullptr);
    canvas.Line(from, to, width, color);
}

void PaneVirtualImage::DrawRectangle(wpPoint corner, wpPoint opposite, int width, float reserved, wpColor color) {
    PaneCallLog::Add("Image.DrawRectangle", corner, opposite, width, reserved, color);
    PaneCanvas canvas(*bitmap_, nullptr);
    canvas.Outline(corner, opposite, static_cast<float>(width), color);
}

}  // namespace Panekit
