#pragma once
// What the media renderers share: their parameter texts, colours read from "#RRGGBB" texts, the
// caption pen and the fitting of a text size to a box.
#include <json/json.h>

#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore::MediaRender {

constexpr Panekit::wpColor kBlack{0, 0, 0, 1.0f};
constexpr Panekit::wpColor kWhite{255, 255, 255, 1.0f};

// The parameter text as a JSON object; null for an empty text, one that does not parse or one that
// is not an object.
Json::Value ParseParam(const char* param);

// "#" and six hexadecimal digits; false (and `colour` untouched) for any other text.
bool ReadColourText(const char* text, Panekit::wpColor& colour);

// A pen of the renderers' font (its name in the system code page) with that size and colour.
Panekit::wpPen MakePen(float size, const Panekit::wpColor& colour);

// The item's "BrowserRatio"; false when the parameters carry none.
bool ReadBrowserRatio(const Json::Value& param, float& ratio);

// Changes the pen's size in steps of 0.5 until the text is as high as the box: down while it is
// higher, up while it is lower. Bounded, so a surface whose texts do not follow the size ends too.
void FitTextHeight(Panekit::IWindowRender& surface, HDC dc, const wpRect& box, Panekit::wpPen& pen,
                   const char* text);

inline Panekit::wpPoint Point(float x, float y) {
    return Panekit::wpPoint{x, y};
}

}  // namespace Avcore::MediaRender
