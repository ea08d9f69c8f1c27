#include "sdkshelf/panekit/PaneElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdkshelf/panekit/PaneView.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {
namespace {

std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

}  // namespace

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
    color_[0] = red;
    color_[1] = green;
    color_[2] = blue;
    color_[3] = opacity;
    view_.Invalidate();
}

bool PaneElement::SetImage(const char* file) {
    imageFile_ = file == nullptr ? "" : file;
    image_ = PictureFiles::Load(imageFile_);
    view_.Invalidate();
    return image_ != nullptr;
}

void PaneElement::SetText(const char* text, int placement, int flag) {
    text_ = text == nullptr ? "" : text;
    placement_ = placement;
    flag_ = flag;
    view_.Invalidate();
}

void PaneElement::Place(float x, float y, float w, float h) {
    rect_ = wpRect{x, y, x + std::fabs(w), y + std::fabs(h)};
    view_.Invalidate();
}

void PaneElement::Show(bool show) {
    shown_ = show;
    view_.Invalidate();
}

void PaneElement::SetTextStyle(int style) {
    style_ = style;
    view_.Invalidate();
}

platform::ColorRef PaneElement::Color() const {
    return platform::rgb(Channel(color_[0]), Channel(color_[1]), Channel(color_[2]));
}

void PaneElement::Draw(platform::DrawingContext& dc, float originX, float originY) const {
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
            dc.fillRect(box, brush);
            if (image_) {
                // Centred, at most its own size.
                const int w = std::min(box.width(), image_->width());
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

void PaneElement::DrawText(platform::DrawingContext& dc, const platform::Rect& box) const {
    if (text_.empty()) {
        return;
    }
    platform::Rect area = box;
    dc.setBackgroundMode(platform::TRANSPARENT);
    dc.setTextColor(platform::rgb(255, 255, 255));
    std::uint32_t format = platform::DT_SINGLELINE | platform::DT_VCENTER;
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
