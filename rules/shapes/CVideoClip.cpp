/*
 * Loads a crop rectangle from JSON and judges corner drags, holding both to size limits. Load
 * turns two opposite grid corners into pixels, fits them to the window's aspect, then to the
 * limits, and hands the result to Loaded. The limit settings it reads stay in members, so
 * ResizeCheck measures later drags by them. LimitsFor turns these settings into pixels for the
 * window at hand, where a resolution limit takes the place of the percentages.
 */
#include "rules/shapes/CVideoClip.h"

#include <algorithm>
#include <cmath>

#include "framework/JsonText.h"
#include "rules/shapes/ShapeJson.h"
#include "rules/shapes/ShapeTypeRegistry.h"

namespace Rulepen {

namespace {

[[maybe_unused]] const bool kRegistered =
    ShapeTypeRegistry::Instance().Register("VideoClip", &CreateShapeOf<CVideoClip>);

// Cuts toward zero, so callers add 0.5 first to round a positive value: 2.6 + 0.5 = 3.1 gives 3.
int Whole(double value) {
    return static_cast<int>(value);
}

bool IsPairOfNumbers(const Json::Value& value) {
    return value.isArray() && value.size() == 2 && value[0].isNumeric() && value[1].isNumeric();
}

// How a span dx : dy stands to the window's aspect. A level span (dy 0, dx not) is wider than any
// window.
enum class AspectFit { kMatches, kWider, kTaller };

// The level span is handled first to keep dy = 0 out of the division. A span of no size counts as
// matching, so callers leave it as it is. Against an aspect of 1.5, 200 : 100 gives 2 and is
// wider, 100 : 100 gives 1 and is taller.
AspectFit CompareAspect(double dx, double dy, double aspect) {
    if (dy == 0) {
        return dx == 0 ? AspectFit::kMatches : AspectFit::kWider;
    }
    const double ratio = std::fabs(dx / dy);
    if (std::fabs(ratio - aspect) <= 1e-6) {
        return AspectFit::kMatches;
    }
    return ratio > aspect ? AspectFit::kWider : AspectFit::kTaller;
}

}  // namespace

// Anything but a boolean leaves the setting as it was.
void CVideoClip::ReadParam(const char* param) {
    Json::Value root;
    if (param != nullptr && *param != '\0' && Foundation::ParseJson(param, root) && root.isObject() &&
        root["ProportionalCrop"].isBool()) {
        proportionalCrop_ = root["ProportionalCrop"].asBool();
    }
}

bool CVideoClip::LimitsFor(float width, float height, Limits& limits) {
    if (resolutionLimit_) {
        int pictureWidth = 0;
        int pictureHeight = 0;
        // An unknown picture size leaves nothing to measure the resolution against.
        if (!PictureSize(pictureWidth, pictureHeight)) {
            return false;
        }
        // The limit is given in picture pixels and scaled to the window: 640 of a 1920 wide
        // picture in a 960 wide window is 320. The upper limit is the whole window.
        limits.minWidth = Whole(width * limitWidth_ / static_cast<float>(pictureWidth) + 0.5);
        limits.minHeight = Whole(height * limitHeight_ / static_cast<float>(pictureHeight) + 0.5);
        limits.maxWidth = Whole(width + 0.5);
        limits.maxHeight = Whole(height + 0.5);
        return true;
    }
    limits.minWidth = Whole(width * static_cast<float>(minPercent_) * 0.01 + 0.5);
    limits.minHeight = Whole(height * static_cast<float>(minPercent_) * 0.01 + 0.5);
    limits.maxWidth = Whole(width * static_cast<float>(maxPercent_) * 0.01 + 0.5);
    limits.maxHeight = Whole(height * static_cast<float>(maxPercent_) * 0.01 + 0.5);
    return true;
}

// Returns 1 for empty data, 0 when the text, the corners or the picture size cannot be used, and
// otherwise what Loaded answers.
int CVideoClip::Load(const char* data) {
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
    wpPoint corners[4];
    if (!list.isArray() || list.size() != 4) {
        return 0;
    }
    for (Json::ArrayIndex i = 0; i < 4; ++i) {
        if (!ReadGridPair(list[i], corners[i])) {
            return 0;
        }
    }
    const float W = RectWidth(rect);
    const float H = RectHeight(rect);
    const int width = Whole(W);
    const int height = Whole(H);
    // Corners 0 and 2 are taken as opposite ones, and min and max make their order irrelevant;
    // corners 1 and 3 only have to be readable.
    const wpPoint topLeft = GridToPixel({std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y)},
                                        width, height, kGridMax, kGridMax);
    const wpPoint bottomRight = GridToPixel(
        {std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y)}, width, height, kGridMax, kGridMax);
    const bool allZero = corners[0].x == 0 && corners[0].y == 0 && corners[2].x == 0 && corners[2].y == 0;
    Limits limits;
    if (IsPairOfNumbers(root["ResolutionLimit"])) {
        resolutionLimit_ = true;
        limitWidth_ = static_cast<float>(root["ResolutionLimit"][0].asDouble());
        limitHeight_ = static_cast<float>(root["ResolutionLimit"][1].asDouble());
        // While the picture size is unknown no resolution can be held: nothing is loaded.
        if (!LimitsFor(W, H, limits)) {
            return 0;
        }
    } else if (IsPairOfNumbers(root["CropLimit"])) {
        minPercent_ = root["CropLimit"][0].asInt();
        maxPercent_ = root["CropLimit"][1].asInt();
        LimitsFor(W, H, limits);
    }
    double left = topLeft.x;
    double top = topLeft.y;
    double right = bottomRight.x;
    double bottom = bottomRight.y;
    if (allZero) {
        // Corners at zero ask for a default: the smallest permitted size, centred. With W 960 and
        // a minimum of 480, left is 240.5 cut to 240 and right is 720.
        left = Whole(W * 0.5 - limits.minWidth * 0.5 + 0.5);
        top = Whole(H * 0.5 - limits.minHeight * 0.5 + 0.5);
        right = left + limits.minWidth;
        bottom = top + limits.minHeight;
        return Loaded(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom));
    }
    const double dx = right - left;
    const double dy = bottom - top;
    const double aspect = static_cast<double>(W) / H;
    const AspectFit fit = CompareAspect(dx, dy, aspect);
    if (fit != AspectFit::kMatches) {
        if (fit == AspectFit::kWider) {
            // The wider span keeps its width and gets a new height about the same centre. In a
            // 1600 x 900 window a width of 800 asks for 450, so half is 225.
            const double centre = (top + bottom) * 0.5;
            const int half = Whole(H * std::fabs(dx) / W + 0.5) / 2;
            top = centre - half + 0.5;
            bottom = centre + half + 0.5;
        } else {
            const double centre = (left + right) * 0.5;
            const int half = Whole(W * std::fabs(dy) / H + 0.5) / 2;
            left = centre - half + 0.5;
            right = centre + half + 0.5;
        }
    }
    // Grows or shrinks one axis about its middle. From 100 to 200 with a minimum of 150, 25 goes
    // on each side: 75 and 225. It runs after the aspect step, which may itself have changed a
    // size.
    const auto hold = [](double& low, double& high, int minimum, int maximum) {
        const double size = high - low;
        if (minimum > size) {
            low = Whole(low - (minimum - size) * 0.5);
            high = Whole(high + (minimum - size) * 0.5 + 0.5);
        } else if (size > maximum) {
            low = Whole(low + (size - maximum) * 0.5);
            high = Whole(high - (size - maximum) * 0.5 + 0.5);
        }
    };
    hold(left, right, limits.minWidth, limits.maxWidth);
    hold(top, bottom, limits.minHeight, limits.maxHeight);
    return Loaded(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                  static_cast<float>(bottom));
}

// Answers 2 for a permitted drag and 1 for a refused one. The candidate is moved onto the aspect
// in place and stays moved even when a later test refuses it.
int CVideoClip::ResizeCheck(const wpRect& bounds, const wpPoint& anchor, wpPoint& candidate) {
    const float width = RectWidth(bounds);
    const float height = RectHeight(bounds);
    Limits limits;
    if (width <= 0 || height <= 0 || !LimitsFor(width, height, limits)) {
        return 1;
    }
    double dx = candidate.x - anchor.x;
    double dy = candidate.y - anchor.y;
    const double aspect = static_cast<double>(width) / height;
    const AspectFit fit = proportionalCrop_ ? CompareAspect(dx, dy, aspect) : AspectFit::kMatches;
    if (fit != AspectFit::kMatches) {
        if (fit == AspectFit::kWider) {
            const int span = Whole(height * std::fabs(dx) / width + 0.5);
            // The longer direction leads and the other follows, on the side of the anchor where
            // the pointer already is. In a 1600 x 900 window dx 160 gives a span of 90.
            candidate.y = anchor.y + static_cast<float>(anchor.y < candidate.y ? span : -span);
        } else {
            const int span = Whole(width * std::fabs(dy) / height + 0.5);
            candidate.x = anchor.x + static_cast<float>(anchor.x < candidate.x ? span : -span);
        }
        dx = candidate.x - anchor.x;
        dy = candidate.y - anchor.y;
    }
    if (candidate.x < 0 || candidate.y < 0 || candidate.x > width || candidate.y > height) {
        return 1;
    }
    // Sizes are cut, not rounded, so 479.9 misses a minimum of 480.
    const int w = Whole(std::fabs(dx));
    const int h = Whole(std::fabs(dy));
    return limits.minWidth <= w && w <= limits.maxWidth && limits.minHeight <= h && h <= limits.maxHeight ? 2 : 1;
}

}  // namespace Rulepen
