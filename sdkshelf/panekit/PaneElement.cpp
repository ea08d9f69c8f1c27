/*
 * Keeps the state of one drawable element and paints it on request. The setters log the call,
 * store the values and ask the view for a repaint; nothing is drawn until Draw is called, which
 * picks the painting by the element's kind. An image can have two sources: a picture loaded by
 * SetImage, and a bitmap from LoadBitmapFile or SetPicture, which takes precedence while it is
 * present. Only that bitmap is guarded by a mutex, so it alone may be replaced while another
 * thread paints.
 */
#include "sdkshelf/panekit/PaneElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PaneCanvas.h"
#include "sdkshelf/panekit/PaneView.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {
namespace {

// Clamped before the cast, since converting a float outside the target's range is undefined; a
// fraction is cut, so 254.9 gives 254.
std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

// Names must match exactly, case included. A new kind needs a row in the table here and a case in
// Draw.
std::unique_ptr<PaneElement> PaneElement::Make(PaneView& view, const char* kind) {
    if (kind == nullptr) {
        return nullptr;
    }
    struct Named {
        const char* name;
        Kind kind;
    };
    static const Named kKinds[] = {{"FilledRegShape", Kind::Filled},
                                   {"FrameRegShape", Kind::Frame},
                                   {"ImageShape", Kind::Image},
                                   {"TextEle", Kind::Text}};
    for (const Named& named : kKinds) {
        if (std::strcmp(named.name, kind) == 0) {
            return std::make_unique<PaneElement>(view, named.kind);
        }
    }
    return nullptr;
}

void PaneElement::SetColor(float red, float green, float blue, float opacity) {
    PaneCallLog::Add("Element.SetColor", red, green, blue, opacity);
    color_[0] = red;
    color_[1] = green;
    color_[2] = blue;
    color_[3] = opacity;
    Changed();
}

// A failed load still drops the previous picture, leaving just the colour fill. The view itself is
// invalidated, not the overlay, because this picture is painted only while the element has no
// bitmap and so lies outside the overlay.
bool PaneElement::SetImage(const char* file) {
    PaneCallLog::Add("Element.SetImage", file);
    imageFile_ = file == nullptr ? "" : file;
    image_ = PictureFiles::Load(imageFile_);
    view_.Invalidate();
    return image_ != nullptr;
}

void PaneElement::SetText(const char* text, int placement, int flag) {
    PaneCallLog::Add("Element.SetText", text, placement, flag);
    text_ = text == nullptr ? "" : text;
    placement_ = placement;
    flag_ = flag;
    Changed();
}

void PaneElement::Place(float x, float y, float w, float h) {
    PaneCallLog::Add("Element.Place", x, y, w, h);
    // The sign of a size is dropped and x, y stay the top left: Place(10, 20, -30, 5) gives 10 20
    // 40 25. A zero width or height makes the element invisible.
    rect_ = wpRect{x, y, x + std::fabs(w), y + std::fabs(h)};
    Changed();
}

void PaneElement::Show(bool show) {
    PaneCallLog::Add("Element.Show", show);
    shown_ = show;
    Changed();
}

bool PaneElement::LoadBitmapFile(const char* path, int flag) {
    PaneCallLog::Add("Element.LoadBitmapFile", path, flag);
    // Read into a fresh raster, so a failed read leaves the current bitmap in place.
    auto bitmap = std::make_shared<platform::Raster>();
    if (kind_ != Kind::Image || path == nullptr || !PaneBitmap::ReadFile(PictureFiles::PathOf(path), *bitmap)) {
        return false;
    }
    ReplaceBitmap(std::move(bitmap));
    return true;
}

bool PaneElement::SetPicture(const void* pixels, int width, int height, int bits, const char* format,
                             HWND /*window*/) {
    PaneCallLog::Add("Element.SetPicture", pixels, width, height, bits, format);
    if (kind_ != Kind::Image) {
        return false;
    }
    // No pixels or an empty size removes the bitmap and counts as success; the element then leaves
    // the overlay and shows its SetImage picture or plain fill again.
    if (pixels == nullptr || width <= 0 || height <= 0) {
        ReplaceBitmap(nullptr);
        return true;
    }
    auto bitmap = std::make_shared<platform::Raster>();
    if (!PaneBitmap::FromRows(pixels, width, height, bits, *bitmap)) {
        return false;
    }
    ReplaceBitmap(std::move(bitmap));
    return true;
}

void PaneElement::ReplaceBitmap(std::shared_ptr<const platform::Raster> bitmap) {
    {
        std::lock_guard<std::mutex> lock(bitmapMutex_);
        bitmap_ = std::move(bitmap);
    }
    view_.InvalidateFromAnyThread();
}

void PaneElement::Changed() {
    if (InOverlay()) {
        view_.InvalidateOverlay();
    } else {
        view_.Invalidate();
    }
}

// Hands out a shared reference, so a painter keeps its raster alive even if the bitmap is replaced
// meanwhile.
std::shared_ptr<const platform::Raster> PaneElement::bitmap() const {
    std::lock_guard<std::mutex> lock(bitmapMutex_);
    return bitmap_;
}

bool PaneElement::InOverlay() const {
    return kind_ == Kind::Text || (kind_ == Kind::Image && bitmap() != nullptr);
}

void PaneElement::SetTextStyle(int style) {
    PaneCallLog::Add("Element.SetTextStyle", style);
    style_ = style;
    Changed();
}

platform::ColorRef PaneElement::Color() const {
    return platform::rgb(Channel(color_[0]), Channel(color_[1]), Channel(color_[2]));
}

void PaneElement::Draw(platform::DrawingContext& dc, float originX, float originY) const {
    // Opacity 0 or less hides every kind, texts too. Above that, only DrawBitmap blends by it;
    // fills and frames use the plain colour.
    if (!visible() || color_[3] <= 0) {
        return;
    }
    const platform::Rect box{static_cast<int>(rect_.left - originX), static_cast<int>(rect_.top - originY),
                             static_cast<int>(rect_.right - originX),
                             static_cast<int>(rect_.bottom - originY)};
    platform::Brush brush;
    brush.color = Color();
    switch (kind_) {
        case Kind::Filled:
            dc.fillRect(box, brush);
            return;
        case Kind::Frame:
            dc.frameRect(box, brush);
            return;
        case Kind::Image:
            if (bitmap() != nullptr) {
                DrawBitmap(dc, box);
                return;
            }
            dc.fillRect(box, brush);
            if (image_) {
                // Centred, at most its own size.
                const int w = std::min(box.width(), image_->width());
                // A box 100 high with a picture 40 high starts it 30 down; a picture 300 high is
                // limited to 100 and starts at the top.
                const int h = std::min(box.height(), image_->height());
                DrawPicture(dc, *image_, box.left + (box.width() - w) / 2, box.top + (box.height() - h) / 2,
                            w, h);
            }
            return;
        case Kind::Text:
            DrawText(dc, box);
            return;
    }
}

// The bitmap fills the element's rectangle, laid over by the element's opacity.
void PaneElement::DrawBitmap(platform::DrawingContext& dc, const platform::Rect& box) const {
    // Fetched again and tested, since another thread may have removed the bitmap after Draw
    // looked.
    const std::shared_ptr<const platform::Raster> picture = bitmap();
    if (!picture || dc.target() == nullptr || box.width() <= 0 || box.height() <= 0) {
        return;
    }
    PaneCanvas canvas(*dc.target(), nullptr);
    const float opacity = std::clamp(color_[3], 0.0f, 1.0f);
    for (int row = 0; row < box.height(); ++row) {
        // Nearest row by integer scaling, always below the picture's height: 2 rows in a box of 5
        // are read as 0, 0, 0, 1, 1. The wide type keeps the product from overflowing.
        const int sy = static_cast<int>(static_cast<long long>(row) * picture->height() / box.height());
        for (int column = 0; column < box.width(); ++column) {
            const int sx = static_cast<int>(static_cast<long long>(column) * picture->width() / box.width());
            const platform::ColorRef c = picture->pixel(sx, sy);
            canvas.Blend(box.left + column, box.top + row,
                         wpColor{static_cast<float>(platform::redOf(c)), static_cast<float>(platform::greenOf(c)),
                                 static_cast<float>(platform::blueOf(c)), opacity});
        }
    }
}

void PaneElement::DrawText(platform::DrawingContext& dc, const platform::Rect& box) const {
    if (text_.empty()) {
        return;
    }
    platform::Rect area = box;
    dc.setBackgroundMode(platform::TRANSPARENT);
    dc.setTextColor(platform::rgb(255, 255, 255));
    std::uint32_t format = platform::DT_SINGLELINE | platform::DT_VCENTER;
    // Style 4 forces left alignment even with placement 2; placements other than 0 and 2 are
    // centred. Side-aligned text keeps 2 pixels from the edge.
    if (style_ == 4 || placement_ == 0) {
        format |= platform::DT_LEFT;
        area.left += 2;
    } else if (placement_ == 2) {
        format |= platform::DT_RIGHT;
        area.right -= 2;
    } else {
        format |= platform::DT_CENTER;
    }
    dc.drawText(text_, area, format);
}

}  // namespace Panekit
