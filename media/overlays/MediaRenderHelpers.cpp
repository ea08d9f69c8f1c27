/*
 * Turns parameter texts and colours into values a renderer can draw with, and sizes its pen
 * against the real surface. A caller builds a pen with MakePen; FitTextHeight then changes only
 * that pen's size and measures the text again after each step. Unusable texts come back as null or
 * false, so the caller can keep its defaults.
 */
#include "media/overlays/MediaRenderHelpers.h"

#include <cstdio>
#include <cstring>

#include "framework/JsonText.h"
#include "media/core/utils/CCodeConverter.h"

namespace Avcore::MediaRender {
namespace {

// The renderers' font, as the window library takes font names: in the system code page.
constexpr const char* kFontName = "微软雅黑";
constexpr float kSizeStep = 0.5f;
constexpr float kSmallestSize = 0.5f;
constexpr float kLargestSize = 512.0f;

float TextHeight(Panekit::IWindowRender& surface, HDC dc, const wpRect& box, const Panekit::wpPen& pen,
                 const char* text) {
    float width = 0;
    float height = 0;
    if (!surface.MeasureText(dc, &box, &pen, text, &width, &height)) {
        // Negative marks a failed measurement, which FitTextHeight tests for before it changes the
        // pen.
        return -1;
    }
    return height;
}

}  // namespace

Json::Value ParseParam(const char* param) {
    Json::Value parsed;
    if (param == nullptr || *param == '\0' || !Foundation::ParseJson(param, parsed) || !parsed.isObject()) {
        return Json::Value();
    }
    return parsed;
}

bool ReadColourText(const char* text, Panekit::wpColor& colour) {
    // The length is checked first because sscanf alone would accept trailing characters, as in
    // "#FF8000xyz".
    if (text == nullptr || std::strlen(text) != 7) {
        return false;
    }
    unsigned int red = 0;
    unsigned int green = 0;
    unsigned int blue = 0;
    if (std::sscanf(text, "#%02X%02X%02X", &red, &green, &blue) != 3) {
        return false;
    }
    // Channels stay in 0..255 while alpha is 1.0: "#FF8000" gives 255, 128, 0, 1.
    colour = Panekit::wpColor{static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0f};
    return true;
}

Panekit::wpPen MakePen(float size, const Panekit::wpColor& colour) {
    Panekit::wpPen pen{colour.red, colour.green, colour.blue, colour.alpha, size, {}};
    CCodeConverter converter;
    const char* name = converter.Utf8ToAnsi(kFontName);
    // The name is cut to the pen's array and terminated; if the conversion gives null, the
    // unconverted name is used.
    std::snprintf(pen.font, sizeof(pen.font), "%s", name != nullptr ? name : kFontName);
    return pen;
}

bool ReadBrowserRatio(const Json::Value& param, float& ratio) {
    if (!param.isObject() || !param.isMember("BrowserRatio") || !param["BrowserRatio"].isNumeric()) {
        return false;
    }
    ratio = param["BrowserRatio"].asFloat();
    return true;
}

void FitTextHeight(Panekit::IWindowRender& surface, HDC dc, const wpRect& box, Panekit::wpPen& pen,
                   const char* text) {
    const float boxHeight = box.bottom - box.top;
    float height = TextHeight(surface, dc, box, pen, text);
    if (height < 0) {
        return;
    }
    if (boxHeight < height) {
        while (height > boxHeight && pen.size - kSizeStep >= kSmallestSize) {
            pen.size -= kSizeStep;
            height = TextHeight(surface, dc, box, pen, text);
        }
        return;
    }
    // Growth ends at the first size that reaches the box, so the text may end slightly higher than
    // it. If height equalled size, a box of 20.2 and a pen of 19 would go 19.5, 20, 20.5.
    while (height < boxHeight && pen.size + kSizeStep <= kLargestSize) {
        pen.size += kSizeStep;
        height = TextHeight(surface, dc, box, pen, text);
    }
}

}  // namespace Avcore::MediaRender
