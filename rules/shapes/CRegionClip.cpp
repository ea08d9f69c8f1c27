/*
 * Loads and resizes a clip rectangle that keeps the width to height ratio of a minimum size and
 * does not go below it. Load reads that minimum in picture pixels, converts it to window pixels
 * and fits the stored corners to it before passing them to Loaded. ResizeCheck later applies the
 * same ratio to a dragged corner, using the window sizes Load stored and OnScaled keeps in step
 * with the window.
 */
#include "rules/shapes/CRegionClip.h"

#include <algorithm>
#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("RegionClip", &CreateShapeOf<CRegionClip>);

int Whole(double value) {
    return static_cast<int>(value);
}

}  // namespace

CRegionClip::CRegionClip(int nodeIndex, int playerID, const ComponentContext* context)
    : CClipRectangle(nodeIndex, playerID, context) {}

bool CRegionClip::OnScaled(float xScale, float yScale) {
    // The pixel minimum is not scaled, since it counts picture pixels and does not depend on the
    // window size.
    minWindowWidth_ = Whole(static_cast<float>(minWindowWidth_) * xScale);
    windowWidth_ = Whole(static_cast<float>(windowWidth_) * xScale);
    minWindowHeight_ = Whole(static_cast<float>(minWindowHeight_) * yScale);
    windowHeight_ = Whole(static_cast<float>(windowHeight_) * yScale);
    return true;
}

int CRegionClip::Load(const char* data) {
    if (data == nullptr || *data == '\0') {
        lastOperation_ = 0;
        return 1;
    }
    const wpRect rect = TakeVideoRect();
    Json::Value root;
    if (!Foundation::ParseJson(data, root) || !root.isObject()) {
        return 0;
    }
    const Json::Value& list = root[markedName_];
    wpPoint minimum{};
    wpPoint first{};
    wpPoint second{};
    // The list holds the minimum size first and then two opposite corners, which may come in
    // either order.
    if (!list.isArray() || list.size() != 3 || !ReadGridPair(list[0], minimum) || !ReadGridPair(list[1], first) ||
        !ReadGridPair(list[2], second)) {
        return 0;
    }
    windowWidth_ = Whole(RectWidth(rect));
    windowHeight_ = Whole(RectHeight(rect));
    minPixelWidth_ = static_cast<int>(minimum.x);
    minPixelHeight_ = static_cast<int>(minimum.y);
    const bool allZero = first.x == 0 && first.y == 0 && second.x == 0 && second.y == 0;
    const wpPoint topLeft = GridToPixel({std::min(first.x, second.x), std::min(first.y, second.y)}, windowWidth_,
                                        windowHeight_, kGridMax, kGridMax);
    const wpPoint bottomRight = GridToPixel({std::max(first.x, second.x), std::max(first.y, second.y)},
                                            windowWidth_, windowHeight_, kGridMax, kGridMax);
    int pictureWidth = 0;
    int pictureHeight = 0;
    if (!PictureSize(pictureWidth, pictureHeight)) {
        return 0;
    }
    // The 1 makes up for the integer division, which rounds down: a window 960 wide, a minimum of
    // 64 and a picture 1920 wide give 32 + 1 = 33.
    const int mw = windowWidth_ * minPixelWidth_ / pictureWidth + 1;
    const int mh = windowHeight_ * minPixelHeight_ / pictureHeight + 1;
    minWindowWidth_ = mw;
    minWindowHeight_ = mh;
    float left = topLeft.x;
    float top = topLeft.y;
    float right = bottomRight.x;
    float bottom = bottomRight.y;
    // Four zeros mean no stored place, so a rectangle of minimum size is centred: with width 960
    // and mw 33 it runs from 463.5 to 496.5.
    if (allZero) {
        left = static_cast<float>((windowWidth_ - mw) / 2) + 0.5f;
        top = static_cast<float>((windowHeight_ - mh) / 2) + 0.5f;
        right = static_cast<float>((windowWidth_ + mw) / 2) + 0.5f;
        bottom = static_cast<float>((windowHeight_ + mh) / 2) + 0.5f;
    }
    if (static_cast<float>(mh) > bottom - top) {
        // Too low a rectangle grows to mh around its middle; top is then taken from bottom again,
        // so meeting the lower edge shifts it up instead of shrinking it.
        top = std::max(static_cast<float>(Whole((top + bottom) * 0.5) - mh / 2), rect.top);
        bottom = std::min(top + static_cast<float>(mh), rect.bottom);
        top = bottom - static_cast<float>(mh);
    }
    // Height leads and width follows: height 100 with mw 33 and mh 19 gives 173.7, rounded to 174.
    const float w = static_cast<float>(Whole((bottom - top) * static_cast<float>(mw) / static_cast<float>(mh) + 0.5));
    if (right - left != w) {
        left = std::max(static_cast<float>(Whole((left + right) * 0.5) - static_cast<int>(w) / 2), rect.left);
        right = std::min(left + w, rect.right);
        left = right - w;
    }
    left = left <= 0 ? 0 : left;
    top = top <= 0 ? 0 : top;
    right = right >= static_cast<float>(windowWidth_) ? static_cast<float>(windowWidth_) : right;
    bottom = bottom >= static_cast<float>(windowHeight_) ? static_cast<float>(windowHeight_) : bottom;
    return Loaded(left, top, right, bottom);
}

int CRegionClip::ResizeCheck(const wpRect&, const wpPoint& anchor, wpPoint& candidate) {
    const int mw = minWindowWidth_;
    const int mh = minWindowHeight_;
    if (mw == 0 || mh == 0) {
        return 1;
    }
    // The dragged height decides, and candidate.x is replaced to fit the ratio: with mw 33, mh 19
    // and a height of 40 the width is 69, so anchor x 200 dragged left gives 131. The result is 1
    // for a refusal and 2 for a corner that fits the window.
    const int h = Whole(std::fabs(candidate.y - anchor.y));
    if (h < mh) {
        return 1;
    }
    const int w = Whole(static_cast<double>(mw) * h / mh + 0.5);
    if (w < mw) {
        return 1;
    }
    candidate.x = anchor.x > candidate.x ? anchor.x - static_cast<float>(w) : anchor.x + static_cast<float>(w);
    const bool outside = candidate.x < 0 || candidate.x > static_cast<float>(windowWidth_) || candidate.y < 0 ||
                         candidate.y > static_cast<float>(windowHeight_);
    return outside ? 1 : 2;
}

}  // namespace Rulepen
