/*
 * Places one picture on the 0..8191 grid and paints it into the image that the overlap signal
 * hands over. The setters only store x, y and width; UpdateRect or FitRect then turns them into
 * the rectangle, with the height derived from the PNG's proportions. Everything a drawing pass
 * needs sits in look_ behind lookMutex_, and Draw works from a copy of it.
 */
#include "media/overlays/CImageOP.h"

#include <json/json.h>

#include <cmath>
#include <cstring>

#include "framework/JsonText.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

namespace {

constexpr float kGrid = 8191.0f;
constexpr int kGridMax = 8191;
const Panekit::wpColor kFrameColour{255, 255, 0, 255};

Panekit::wpPoint Offset(const Panekit::wpPoint& point, float d) {
    return Panekit::wpPoint{point.x + d, point.y + d};
}

}  // namespace

CImageOP::CImageOP(Foundation::CSharedPtr<Partsdeck::IImageOverlapSet> set, int nodeIndex,
                   std::string basePath, int pictureWidth, int pictureHeight)
    : set_(std::move(set)),
      nodeIndex_(nodeIndex),
      basePath_(std::move(basePath)),
      pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight) {}

// Join and Notify both build their handler here, so the disconnect names the same object and
// method as the connect.
Partsdeck::IImageOverlapSet::ImageHandler CImageOP::Handler() {
    return Partsdeck::IImageOverlapSet::ImageHandler(this, &CImageOP::Draw);
}

bool CImageOP::Join() {
    if (!set_ || set_->ConnectOverlapImage.empty()) {
        return false;
    }
    // shared_from_this needs a shared_ptr to own the picture already, so Join cannot be called
    // from the constructor.
    return set_->ConnectOverlapImage(nodeIndex_, Handler(), new Link(shared_from_this()));
}

void CImageOP::Notify() {
    if (set_ && !set_->DisconnectOverlapImage.empty()) {
        set_->DisconnectOverlapImage(nodeIndex_, Handler());
    }
}

// Scales the PNG's proportions to the current width in integer arithmetic: a 200x100 picture at
// width 1000 gives 100 * 1000 / 200 = 500. An unknown picture width gives 0 instead of a division
// by zero.
int CImageOP::GridHeight() const {
    return pictureWidth_ > 0 ? pictureHeight_ * width_ / pictureWidth_ : 0;
}

void CImageOP::SetX(int x) {
    x_ = x;
}

void CImageOP::SetY(int y) {
    y_ = y;
}

void CImageOP::SetWidth(int width) {
    width_ = width;
}

void CImageOP::UpdateRect(bool keep) {
    if (keep) {
        return;
    }
    std::lock_guard<std::mutex> lock(lookMutex_);
    look_.rect = wpRect{static_cast<float>(x_), static_cast<float>(y_ - GridHeight()),
                        static_cast<float>(x_ + width_), static_cast<float>(y_)};
}

// A refused position leaves the previous rectangle in place while x_, y_ and width_ keep their new
// values. With y 300 and a height of 500 the top would be -200, so nothing changes.
void CImageOP::FitRect() {
    const int height = GridHeight();
    if (x_ < 0 || y_ < 0) {
        return;
    }
    if (y_ - height < 0 || y_ - height > kGridMax || x_ + width_ > kGridMax) {
        return;
    }
    std::lock_guard<std::mutex> lock(lookMutex_);
    look_.rect = wpRect{static_cast<float>(x_), static_cast<float>(y_ - height),
                        static_cast<float>(x_ + width_), static_cast<float>(y_)};
}

bool CImageOP::ParseContent(const char* text) {
    Json::Value root;
    if (!Foundation::ParseJson(text, root) || !root.isObject()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(lookMutex_);
    const Json::Value& colour = root["color"];
    if (colour.isArray()) {
        for (Json::ArrayIndex i = 0; i < 4 && i < colour.size(); ++i) {
            if (colour[i].isNumeric()) {
                look_.colour[i] = static_cast<float>(colour[i].asInt());
            }
        }
    }
    // Colour entries and size that are absent or not numeric keep their earlier values, whereas x,
    // y and content below fall back to centred and empty.
    if (root["size"].isNumeric()) {
        look_.fontSize = root["size"].asFloat();
    }
    look_.textX = root["x"].isNumeric() ? root["x"].asFloat() : -1.0f;
    look_.textY = root["y"].isNumeric() ? root["y"].asFloat() : -1.0f;
    look_.text = root["content"].isString() ? root["content"].asString() : "";
    return true;
}

void CImageOP::SetSelected(bool selected) {
    std::lock_guard<std::mutex> lock(lookMutex_);
    look_.selected = selected;
}

// Leaves x_, y_ and width_ alone; a caller that drags the picture sets the position itself.
void CImageOP::SetRect(const wpRect& rect) {
    std::lock_guard<std::mutex> lock(lookMutex_);
    look_.rect = rect;
}

CImageOP::Look CImageOP::CurrentLook() const {
    std::lock_guard<std::mutex> lock(lookMutex_);
    return look_;
}

bool CImageOP::Draw(ImagePtr image, wpRect window) {
    if (!image) {
        return false;
    }
    const Look look = CurrentLook();
    const float width = std::fabs(window.right - window.left);
    const float height = std::fabs(window.bottom - window.top);
    const std::string file = basePath_ + (look.selected ? "_active" : "") + ".png";
    // Scales grid to window pixels, measured from the window's own corner: on a window 1600 wide,
    // left 2048 lands at about 400.
    const float l = width * look.rect.left / kGrid;
    const float t = height * look.rect.top / kGrid;
    const float r = width * look.rect.right / kGrid;
    const float b = height * look.rect.bottom / kGrid;
    int sourceX = 0;
    int sourceY = 0;
    image->DrawImage(file.c_str(), wpRect{l, t, r, b}, &sourceX, &sourceY);
    if (!look.text.empty()) {
        Panekit::wpPen pen{};
        pen.red = look.colour[0];
        pen.green = look.colour[1];
        pen.blue = look.colour[2];
        pen.alpha = look.colour[3];
        pen.size = look.fontSize;
        std::strcpy(pen.font, "Tahoma");
        // A given text position is an offset from the picture's top-left corner, in grid units of
        // the whole window. The default is the middle less 13 pixels: edges at 100 and 300 give
        // 187.
        const float x = look.textX == -1.0f ? (l + r) * 0.5f - 13 : width * look.textX / kGrid + l;
        const float y = look.textY == -1.0f ? (t + b) * 0.5f - 13 : height * look.textY / kGrid + t;
        image->DrawText(Panekit::wpPoint{x, y}, &pen, look.text.c_str(), 1);
    }
    if (look.selected) {
        // The frame and its 6-pixel corner squares sit 2 pixels outside the picture.
        // CImageOverlap::HitTestSelected uses the same corner points, so change both together.
        const Panekit::wpPoint corners[4] = {{l - 2, t - 2}, {r + 2, t - 2}, {r + 2, b + 2}, {l - 2, b + 2}};
        image->DrawRectangle(corners[0], corners[2], 2, 0.0f, kFrameColour);
        for (const Panekit::wpPoint& corner : corners) {
            image->DrawRectangle(Offset(corner, -3), Offset(corner, 3), 0, 0.0f, kFrameColour);
        }
    }
    return true;
}

}  // namespace Avcore
