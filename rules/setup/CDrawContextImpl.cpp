#include "rules/setup/CDrawContextImpl.h"

#include <cstring>
#include <new>
#include <vector>

namespace Rulesetup {

namespace {

Panekit::wpPoint ToRender(const FloatPoint& point) {
    return Panekit::wpPoint{point.x, point.y};
}

// The mark line is always opaque red, whatever the engine asks.
constexpr Panekit::wpColor kMarkColour{240.0f, 0.0f, 0.0f, 1.0f};
// Text calls: left-aligned box, single line (the render object's own flags).
constexpr int kBoxAlignment = 1;
constexpr int kBoxReserved = 0;
constexpr int kBoxFlag = 1;
constexpr int kTextAngle = 0;
constexpr int kTextFlag = 1;

}  // namespace

Panekit::wpColor CDrawContextImpl::RenderColour(const DrawColour& colour) {
    return Panekit::wpColor{colour.red, colour.green, colour.blue, colour.alpha};
}

Panekit::wpPen CDrawContextImpl::RenderPen(const FontRecord& font) {
    Panekit::wpPen pen{};
    pen.red = font.colour.red;
    pen.green = font.colour.green;
    pen.blue = font.colour.blue;
    pen.alpha = font.colour.alpha;
    pen.size = font.size;
    // The engine's name is at most 31 characters; the face keeps its terminating NUL.
    std::memcpy(pen.font, font.fontName, strnlen(font.fontName, sizeof(font.fontName) - 1));
    return pen;
}

void CDrawContextImpl::DrawLine(const FloatPoint* p1, const FloatPoint* p2, float width, const DrawColour* colour,
                                int) {
    if (render_ == nullptr || p1 == nullptr || p2 == nullptr || colour == nullptr) {
        return;
    }
    // Lines are always drawn solid here: the engine's lane styles are not passed on.
    render_->DrawLine(dc_, &videoRect_, ToRender(*p1), ToRender(*p2), 0, width, RenderColour(*colour));
}

void CDrawContextImpl::DrawMarkLine(const FloatPoint* p1, const FloatPoint* p2, bool flag) {
    if (render_ == nullptr || p1 == nullptr || p2 == nullptr) {
        return;
    }
    if (flag) {
        render_->FillRectangle(dc_, &videoRect_, ToRender(*p1), ToRender(*p2), kMarkColour);
    } else {
        render_->DrawRectangle(dc_, &videoRect_, ToRender(*p1), ToRender(*p2), 0, 1.0f, kMarkColour);
    }
}

void CDrawContextImpl::TextInBox(Panekit::wpPoint corner, Panekit::wpPoint opposite, const FontRecord* font,
                                 const std::string& text) {
    if (render_ == nullptr || font == nullptr) {
        return;
    }
    const Panekit::wpPen pen = RenderPen(*font);
    render_->DrawTextInBox(dc_, &videoRect_, corner, opposite, &pen, text.c_str(), kBoxAlignment, kBoxReserved,
                           kBoxFlag);
}

void CDrawContextImpl::DrawText3(float x1, float y1, float x2, float y2, FontRecord font, std::string text, int,
                                 int) {
    TextInBox({x1, y1}, {x2, y2}, &font, text);
}

void CDrawContextImpl::DrawTextInRect(const FloatPoint* p1, const FloatPoint* p2, const FontRecord* font,
                                      std::string text, int) {
    if (p1 == nullptr || p2 == nullptr) {
        return;
    }
    TextInBox(ToRender(*p1), ToRender(*p2), font, text);
}

void CDrawContextImpl::DrawText(const FloatPoint* at, const FontRecord* font, const char* text, int, int) {
    if (render_ == nullptr || at == nullptr || font == nullptr || text == nullptr) {
        return;
    }
    const Panekit::wpPen pen = RenderPen(*font);
    render_->DrawTextAt(dc_, ToRender(*at), &pen, text, kTextAngle, kTextFlag);
}

void CDrawContextImpl::DrawTextAtWindow(const FloatPoint* at, const FontRecord* font, std::string text, int, int) {
    if (at == nullptr) {
        return;
    }
    // From the point to the video's bottom right corner.
    TextInBox(ToRender(*at), {videoRect_.right, videoRect_.bottom}, font, text);
}

void CDrawContextImpl::DrawRect(const FloatPoint* corner1, const FloatPoint* corner2, float width,
                                const DrawColour* colour, int style) {
    if (render_ == nullptr || corner1 == nullptr || corner2 == nullptr || colour == nullptr) {
        return;
    }
    render_->DrawRectangle(dc_, &videoRect_, ToRender(*corner1), ToRender(*corner2), style, width,
                           RenderColour(*colour));
}

void CDrawContextImpl::DrawShapeLabel(const char* text, const FloatPoint points[], int count, float alpha,
                                      float red, float green, float blue, int size, int, int, int, int, int flag) {
    if (render_ == nullptr || count < 0 || (count > 0 && points == nullptr)) {
        return;
    }
    // The render object gets a copy of its own; an allocation that fails draws nothing.
    std::vector<Panekit::wpPoint> copy;
    try {
        copy.resize(static_cast<size_t>(count), Panekit::wpPoint{0.0f, 0.0f});
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        copy[static_cast<size_t>(i)] = ToRender(points[i]);
    }
    // The label goes along the points alone: the render object draws no line with it.
    render_->DrawPolygonLabel(dc_, 0, text != nullptr ? text : "", copy.data(), count, size, red, green, blue,
                              alpha, flag, 0);
}

}  // namespace Rulesetup
