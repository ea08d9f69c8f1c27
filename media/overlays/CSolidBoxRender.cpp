/*
 * Paints one cell: black over the whole cell, then a box with a white outline, and the caption
 * text on top. Draw checks the surface and the cell size, parses the param once and hands FillBox
 * a colour array that it has already found non-empty. The fills must stay in this order, because
 * later ones cover earlier ones.
 */
#include "media/overlays/CSolidBoxRender.h"

#include <string>

#include "media/overlays/MediaRenderHelpers.h"

namespace Avcore {
namespace {

using MediaRender::Point;

constexpr float kCaptionSize = 18;
constexpr const char* kWhiteText = "#FFFFFF";

// A colour text of the array, black when it is malformed.
Panekit::wpColor ColourAt(const Json::Value& colours, Json::ArrayIndex index) {
    Panekit::wpColor colour = MediaRender::kBlack;
    if (colours[index].isString()) {
        MediaRender::ReadColourText(colours[index].asCString(), colour);
    }
    return colour;
}

}  // namespace

void CSolidBoxRender::FillBox(Panekit::IWindowRender& surface, HDC dc, const wpRect& cell, const wpRect& box,
                              const Json::Value& colours) {
    const Panekit::wpColor first = ColourAt(colours, 0);
    // A lone colour fills the box. Two colours whose first text is exactly "#FFFFFF" go to
    // FillTwoColours; the test is on the text, so "#ffffff" does not match.
    if (colours.size() == 1) {
        surface.FillRectangle(dc, &cell, Point(box.left, box.top), Point(box.right, box.bottom), first);
    } else {
        const Panekit::wpColor second = ColourAt(colours, 1);
        if (colours.size() == 2 && colours[0].isString() && colours[0].asString() == kWhiteText) {
            surface.FillTwoColours(dc, &cell, Point(box.left, box.top), Point(box.right, box.bottom), first, second);
        } else {
            // The first colour takes the left third and the second the rest: a box from 10 to 100
            // splits at 40. Colours past the second are ignored.
            const float third = box.left + (box.right - box.left) / 3;
            surface.FillRectangle(dc, &cell, Point(box.left, box.top), Point(third, box.bottom), first);
            surface.FillRectangle(dc, &cell, Point(third, box.top), Point(box.right, box.bottom), second);
        }
    }
    surface.DrawRectangle(dc, &cell, Point(box.left, box.top), Point(box.right, box.bottom), 0, 1.0f,
                          MediaRender::kWhite);
}

bool CSolidBoxRender::Draw(int windowId, HDC dc, float left, float top, float right, float bottom,
                           const char* media, const char* param) {
    Panekit::IWindowRender* surface = SurfaceOf(windowId, dc);
    const wpRect cell{left, top, right, bottom};
    if (surface == nullptr || IsTooSmall(cell)) {
        return false;
    }
    // The black fill comes before the media check, so an empty cell is still cleared although the
    // result is false.
    surface->FillRectangle(dc, &cell, Point(left, top), Point(right, bottom), MediaRender::kBlack);
    if (media == nullptr || *media == '\0') {
        return false;
    }
    const wpRect box = GetTextRect(cell);
    const Json::Value parameters = MediaRender::ParseParam(param);
    // The const index of a Json::Value needs an object or null, hence the type check before it.
    const Json::Value& colours = parameters.isObject() ? parameters["FGColor"] : Json::Value::nullSingleton();
    if (colours.isArray() && !colours.empty()) {
        FillBox(*surface, dc, cell, box, colours);
    }
    Panekit::wpColor textColour = MediaRender::kWhite;
    if (parameters.isObject() && parameters["TextColor"].isString()) {
        // A missing TextColor leaves the caption white, while a text that yields no colour leaves
        // it black.
        textColour = MediaRender::kBlack;
        MediaRender::ReadColourText(parameters["TextColor"].asCString(), textColour);
    }
    float ratio = 0;
    const bool scaled = MediaRender::ReadBrowserRatio(parameters, ratio);
    Panekit::wpPen pen = MediaRender::MakePen(scaled ? kCaptionSize * LimitScale(ratio) : kCaptionSize, textColour);
    const float width = box.right - box.left;
    const float height = box.bottom - box.top;
    // The caption starts a tenth in and 15% down: a 200 by 100 box at the origin gives (20, 15).
    surface->DrawTextAt(dc, Point(box.left + 0.1f * width, box.top + 0.15f * height), &pen, media, 0, 1);
    return true;
}

}  // namespace Avcore
