/*
 * Turns drawing requests into work on a canvas. A drawing method records its arguments, then gives
 * With a lambda; With finds the raster, builds a canvas with the clip and runs the lambda at once,
 * or drops it when there is no raster. Texts go on to PaneText, picture files come from
 * PictureFiles, and shapes are drawn by the canvas or by a stroke on it. Creating surfaces and
 * measuring need no raster. The only state kept between calls is window_, which is read just when
 * the device context is null.
 */
#include "sdkshelf/panekit/PaneRender.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PaneFileSurface.h"
#include "sdkshelf/panekit/PaneText.h"
#include "sdkshelf/panekit/PaneVirtualImage.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {
namespace {

std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

// Cuts towards zero and does not round down, so -0.5 becomes 0 and -1.5 becomes -1.
int Whole(float value) {
    return static_cast<int>(value);
}

// Where a text of `width` lies in [left, right): 0 and 1 with flag 1 left, 2 right, 3 and 1 with
// flag 0 centred.
float TextLeft(int alignment, int flag, float left, float right, float width) {
    if (alignment == 2) {
        return right - width;
    }
    if (alignment == 3 || (alignment == 1 && flag == 0)) {
        // Floored, so a whole left edge gives a whole start: a text 45 wide in [10, 110) starts at
        // 10 + floor(55 / 2) = 37. A text wider than the space gets a negative offset and sticks
        // out on both sides.
        return left + std::floor((right - left - width) / 2);
    }
    // Other alignment values end here as well and are drawn from the left.
    return left;
}

// The library's angle unit: 346, its slanted labels' angle, is a twelfth of a turn (30 degrees).
float TurnDegrees(int angle) {
    constexpr float kSlantAngle = 346;
    constexpr float kSlantDegrees = 30;
    // 173 gives 173 * 30 / 346 = 15 degrees. The sign is kept, so -346 gives -30.
    return static_cast<float>(angle) * kSlantDegrees / kSlantAngle;
}

// A label hangs from its point, at a size whose text fits the surface's width. Where it would run
// past the surface's right edge it ends there instead, above the point when there is room, clear of
// the outline and corner handles that reach a few pixels beyond the point; it is moved in from the
// other edges so that the whole text shows.
void DrawLabelInside(PaneCanvas& canvas, wpPoint at, wpPen pen, const char* text) {
    constexpr float kClearOfShape = 5;
    const platform::Rect& room = canvas.clip();
    // pen came in by value, so the new size does not reach the caller's pen. Measuring must follow
    // this line, as the position depends on the size that is really drawn.
    pen.size = PaneText::FittingSize(&pen, text, static_cast<float>(room.width()));
    float width = 0;
    float height = 0;
    PaneText::Measure(&pen, text, &width, &height);
    const float left = static_cast<float>(room.left);
    const float top = static_cast<float>(room.top);
    const float right = static_cast<float>(room.right);
    float y = at.y;
    // With a room from 0 to 200, a text 60 wide and 16 high at (170, 50) would end at 230. It goes
    // up to y = 50 - 16 - 5 = 29, and the clamp below moves x to 140. Without that much space
    // above, only x changes.
    if (at.x + width > right && at.y - height - kClearOfShape >= top) {
        y = at.y - height - kClearOfShape;
    }
    // std::clamp needs a lower bound that is not above the upper one, and the inner max sees to
    // that. A text still wider than the room then starts at the left edge and runs out on the
    // right.
    const float x = std::clamp(at.x, left, std::max(left, right - width));
    y = std::clamp(y, top, std::max(top, static_cast<float>(room.bottom) - height));
    PaneText::Draw(canvas, x, y, &pen, text);
}

}  // namespace

// Alpha is dropped: the result carries only the three clamped channels.
platform::ColorRef PaneRender::ColorOf(const wpColor& color) {
    return platform::rgb(Channel(color.red), Channel(color.green), Channel(color.blue));
}

// A device context that is given is final: if it has no target, nothing is drawn and the window is
// not tried instead. draw has finished when With returns, which is why callers may capture their
// locals by reference and read results from them afterwards.
template <class Draw>
void PaneRender::With(HDC dc, const wpRect* clip, Draw draw) {
    if (dc != nullptr) {
        platform::DrawingContext* context = platform::DrawingContext::fromHandle(dc);
        if (context->target() != nullptr) {
            PaneCanvas canvas(*context->target(), clip);
            draw(canvas);
        }
        return;
    }
    // Loaded once, so that the null test and the use below see the same handle even if another
    // thread stores a new one in between.
    const HWND window = window_.load();
    if (window == nullptr) {
        return;
    }
    // The context must stay alive in own until draw is done, because the canvas works on its
    // target.
    auto own = platform::DrawingContext::forWindow(window);
    if (own && own->target() != nullptr) {
        PaneCanvas canvas(*own->target(), clip);
        draw(canvas);
    }
}

bool PaneRender::CreateFileSurface(HDC /*dc*/, std::shared_ptr<IFileSurface>* out, const char* folder,
                                   const char* name, int width, int height) {
    PaneCallLog::Add("CreateFileSurface", folder, name, width, height);
    // A refused call leaves out as it was. Folder and name are joined just as they stand, so the
    // folder has to end with its own separator: "pics" and "a.bmp" would give "picsa.bmp". The
    // file itself is not touched until the surface is opened.
    if (out == nullptr || name == nullptr || *name == '\0' || width <= 0 || height <= 0) {
        return false;
    }
    *out = std::make_shared<PaneFileSurface>(std::string(folder == nullptr ? "" : folder) + name, width, height);
    return true;
}

void PaneRender::DrawRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, int style,
                               float width, wpColor color) {
    PaneCallLog::Add("DrawRectangle", clip, corner, opposite, style, width, color);
    With(dc, clip, [&](PaneCanvas& canvas) { canvas.Outline(corner, opposite, width, color); });
}

void PaneRender::DrawLine(HDC dc, const wpRect* clip, wpPoint from, wpPoint to, int style, float width,
                          wpColor color) {
    PaneCallLog::Add("DrawLine", clip, from, to, style, width, color);
    With(dc, clip, [&](PaneCanvas& canvas) { canvas.Line(from, to, width, color); });
}

void PaneRender::DrawPointMark(HDC dc, wpPoint point, int size, float width, wpColor color, int reserved) {
    PaneCallLog::Add("DrawPointMark", point, size, width, color, reserved);
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        // Marks stay opaque whatever their alpha, as they always were.
        PaneCanvas::Stroke stroke(canvas, wpColor{color.red, color.green, color.blue, 1.0f});
        // size is the length of one arm, not of the whole cross: size 5 at (20, 20) draws from 15
        // to 25 in both directions.
        const float s = static_cast<float>(size);
        stroke.Line(wpPoint{point.x - s, point.y}, wpPoint{point.x + s, point.y}, width);
        stroke.Line(wpPoint{point.x, point.y - s}, wpPoint{point.x, point.y + s}, width);
    });
}

void PaneRender::FillTwoColours(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, wpColor a,
                                wpColor b) {
    PaneCallLog::Add("FillTwoColours", clip, corner, opposite, a, b);
    With(dc, clip, [&](PaneCanvas& canvas) {
        // Halved as an integer so that the seam lies on a whole pixel: y from 10 to 25 gives (10 +
        // 25) / 2 = 17. Both fills use this one value, so the two colours meet without a gap
        // between them.
        const float middle = static_cast<float>((Whole(corner.y) + Whole(opposite.y)) / 2);
        canvas.FillRect(corner.x, corner.y, opposite.x, middle, a);
        canvas.FillRect(corner.x, middle, opposite.x, opposite.y, b);
    });
}

void PaneRender::FillRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, wpColor color) {
    PaneCallLog::Add("FillRectangle", clip, corner, opposite, color);
    With(dc, clip, [&](PaneCanvas& canvas) { canvas.FillRect(corner.x, corner.y, opposite.x, opposite.y, color); });
}

bool PaneRender::MeasureText(HDC /*dc*/, const wpRect* rect, const wpPen* pen, const char* text, float* width,
                             float* height) {
    PaneCallLog::Add("MeasureText", rect, pen, text);
    if (text == nullptr) {
        return false;
    }
    // The size depends on the pen and the text alone, so no canvas is needed. Either output may be
    // null and is then left out.
    PaneText::Measure(pen, text, width, height);
    return true;
}

void PaneRender::DrawTextInBox(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, const wpPen* pen,
                               const char* text, int alignment, int reserved, int flag) {
    PaneCallLog::Add("DrawTextInBox", clip, corner, opposite, pen, text, alignment, reserved, flag);
    if (text == nullptr) {
        return;
    }
    float width = 0;
    float height = 0;
    PaneText::Measure(pen, text, &width, &height);
    // The corners may come in any order. Sorting them first keeps left and right alignment, and
    // the vertical centring, independent of which corner was named first.
    const float left = std::min(corner.x, opposite.x);
    const float right = std::max(corner.x, opposite.x);
    const float top = std::min(corner.y, opposite.y);
    const float bottom = std::max(corner.y, opposite.y);
    const float x = TextLeft(alignment, flag, left, right, width);
    // Centred vertically whatever the alignment: a text 16 high in a box from 100 to 121 starts at
    // 100 + floor(5 / 2) = 102. In a box lower than the text the offset turns negative and the
    // text sticks out above and below, since the box itself cuts nothing.
    const float y = top + std::floor((bottom - top - height) / 2);
    With(dc, clip, [&](PaneCanvas& canvas) { PaneText::Draw(canvas, x, y, pen, text); });
}

void PaneRender::DrawTextAt(HDC dc, wpPoint topLeft, const wpPen* pen, const char* text, int angle, int flag) {
    PaneCallLog::Add("DrawTextAt", topLeft, pen, text, angle, flag);
    if (text == nullptr) {
        return;
    }
    // Level texts hang from the point; turned ones rise from it, as slanted axis labels do.
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        if (angle == 0) {
            PaneText::Draw(canvas, topLeft.x, topLeft.y, pen, text);
            return;
        }
        PaneText::DrawTurned(canvas, topLeft.x, topLeft.y, pen, text, TurnDegrees(angle));
    });
}

void PaneRender::DrawEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor color) {
    PaneCallLog::Add("DrawEllipse", left, top, right, bottom, width, color);
    With(dc, nullptr, [&](PaneCanvas& canvas) { canvas.EllipseOutline(left, top, right, bottom, width, color); });
}

void PaneRender::DrawBox(HDC dc, float left, float top, float right, float bottom, float width, wpColor color) {
    PaneCallLog::Add("DrawBox", left, top, right, bottom, width, color);
    With(dc, nullptr,
         [&](PaneCanvas& canvas) { canvas.Outline(wpPoint{left, top}, wpPoint{right, bottom}, width, color); });
}

void PaneRender::FillEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor outline, wpColor fill) {
    PaneCallLog::Add("FillEllipse", left, top, right, bottom, width, outline, fill);
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        const double centreX = (static_cast<double>(left) + right) / 2;
        const double centreY = (static_cast<double>(top) + bottom) / 2;
        const double radiusX = std::fabs(static_cast<double>(right) - left) / 2;
        const double radiusY = std::fabs(static_cast<double>(bottom) - top) / 2;
        // Both radii are divisors below, so a flat ellipse skips the fill. Its outline is still
        // asked for.
        if (radiusX > 0 && radiusY > 0) {
            PaneCanvas::Stroke inside(canvas, fill);
            for (int y = Whole(std::min(top, bottom)); y <= Whole(std::max(top, bottom)); ++y) {
                for (int x = Whole(std::min(left, right)); x <= Whole(std::max(left, right)); ++x) {
                    // Tests the pixel's centre, scaled so that the ellipse becomes a circle of
                    // radius 1. For an ellipse from 0 to 10 both ways, pixel (0, 4) gives 0.81 +
                    // 0.01 = 0.82 and is filled, while (0, 1) gives 0.81 + 0.49 = 1.3 and is not.
                    const double dx = (x + 0.5 - centreX) / radiusX;
                    const double dy = (y + 0.5 - centreY) / radiusY;
                    if (dx * dx + dy * dy <= 1.0) {
                        inside.Mark(x, y);
                    }
                }
            }
        }
        // Comes after the fill, which would otherwise cover the inner part of the outline.
        canvas.EllipseOutline(left, top, right, bottom, width, outline);
    });
}

wpColor PaneRender::GetColorAt(HDC dc, const wpRect* clip, wpPoint point) {
    PaneCallLog::Add("GetColorAt", clip, point);
    // Stays all zero, alpha included, when With finds no raster to read from.
    wpColor colour{0, 0, 0, 0};
    With(dc, clip, [&](PaneCanvas& canvas) { colour = canvas.ColourAt(point); });
    return colour;
}

void PaneRender::DrawPolygonLabel(HDC dc, int style, const char* text, const wpPoint* points, int count, int size,
                                  float red, float green, float blue, float alpha, int textFlag, int drawLine) {
    PaneCallLog::Add("DrawPolygonLabel", style, text, count, size, wpColor{red, green, blue, alpha}, textFlag,
                     drawLine);
    // The label hangs from points[0], so one point is needed even when no line is wanted.
    if (points == nullptr || count <= 0) {
        return;
    }
    const wpColor color{red, green, blue, alpha};
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        // The line is left open: 3 points give 2 segments. A caller who wants a closed outline has
        // to repeat the first point at the end.
        if (drawLine != 0 && count > 1) {
            PaneCanvas::Stroke stroke(canvas, StrokeColour(color));
            for (int i = 1; i < count; ++i) {
                stroke.Line(points[i - 1], points[i], 1.0f);
            }
        }
        if (text != nullptr) {
            DrawLabelInside(canvas, points[0],
                            wpPen{red, green, blue, alpha, static_cast<float>(size), "Tahoma"}, text);
        }
    });
}

void PaneRender::DrawArrow(HDC dc, wpPoint from, wpPoint to, float width, wpColor color) {
    PaneCallLog::Add("DrawArrow", from, to, width, color);
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        PaneCanvas::Stroke stroke(canvas, StrokeColour(color));
        stroke.Line(from, to, width);
        // atan2 takes the two differences separately, so a vertical arrow, whose x difference is
        // 0, needs no case of its own.
        const double angle = std::atan2(to.y - from.y, to.x - from.x);
        constexpr double kHead = 8.0;
        constexpr double kSpread = 0.5;
        // The two strokes of the head run 8 pixels back from the tip, half a radian (about 29
        // degrees) to either side of the shaft. For an arrow pointing right at (100, 50) they end
        // near (93, 54) and (93, 46). The length is fixed, so a short arrow gets the same head as
        // a long one.
        for (double side : {-kSpread, kSpread}) {
            stroke.Line(to,
                        wpPoint{static_cast<float>(to.x - kHead * std::cos(angle + side)),
                                static_cast<float>(to.y - kHead * std::sin(angle + side))},
                        width);
        }
    });
}

bool PaneRender::DrawImageFile(HDC dc, const char* path, float left, float top, float right, float bottom,
                               float sourceLeft, float sourceTop) {
    PaneCallLog::Add("DrawImageFile", path, left, top, right, bottom, sourceLeft, sourceTop);
    auto picture = PictureFiles::Load(path == nullptr ? "" : path);
    // The result tells only whether the picture was loaded. It is true as well when there was no
    // raster to draw on.
    if (!picture) {
        return false;
    }
    const int sx = Whole(sourceLeft);
    const int sy = Whole(sourceTop);
    // The whole picture scaled to the rectangle, drawn from the source corner on (nearest pixel):
    // from (0, 0) the picture fills the rectangle; from another corner that part of it, at the same
    // scale, as far as the picture goes.
    With(dc, nullptr, [&](PaneCanvas& canvas) {
        // When either size is zero or negative the inner loop never runs, so nothing is drawn and
        // the divisions below never meet a zero.
        const int w = Whole(right - left);
        const int h = Whole(bottom - top);
        platform::Raster& target = canvas.raster();
        for (int row = 0; row < h; ++row) {
            // Multiplied before dividing so that the scale is not lost to integer division: a
            // picture 100 high shown in 50 rows uses its rows 0, 2, 4 and so on. long long keeps
            // the product from overflowing an int.
            const long long y = sy + static_cast<long long>(row) * picture->height() / h;
            // A source corner other than (0, 0) can lead past the picture's edge. Those target
            // pixels keep what they had.
            if (y < 0 || y >= picture->height()) {
                continue;
            }
            for (int column = 0; column < w; ++column) {
                const long long x = sx + static_cast<long long>(column) * picture->width() / w;
                if (x < 0 || x >= picture->width()) {
                    continue;
                }
                target.setPixel(Whole(left) + column, Whole(top) + row,
                                picture->pixel(static_cast<int>(x), static_cast<int>(y)));
            }
        }
    });
    return true;
}

void PaneRender::DrawSector(HDC dc, wpPoint centre, wpPoint startEdge, wpPoint endEdge, float radius, float width,
                            wpColor color) {
    PaneCallLog::Add("DrawSector", centre, startEdge, endEdge, radius, width, color);
    With(dc, nullptr,
         [&](PaneCanvas& canvas) { canvas.SectorOutline(centre, startEdge, endEdge, radius, width, color); });
}

void PaneRender::FillPie(HDC dc, wpPoint centre, float startAngle, float sweepAngle, float radius, wpColor color) {
    PaneCallLog::Add("FillPie", centre, startAngle, sweepAngle, radius, color);
    With(dc, nullptr, [&](PaneCanvas& canvas) { canvas.Pie(centre, startAngle, sweepAngle, radius, color); });
}

bool PaneRender::GetImageSize(const char* path, int* width, int* height) {
    PaneCallLog::Add("GetImageSize", path);
    auto picture = PictureFiles::Load(path == nullptr ? "" : path);
    if (!picture) {
        return false;
    }
    // Either output may be null when only one size is wanted. If the picture does not load,
    // neither is written.
    if (width != nullptr) {
        *width = picture->width();
    }
    if (height != nullptr) {
        *height = picture->height();
    }
    return true;
}

bool PaneRender::CreateVirtualImage(std::shared_ptr<IVirtualImage>* out, int width, int height) {
    PaneCallLog::Add("CreateVirtualImage", width, height);
    // Both sizes must be above zero; a refused call leaves out as it was.
    if (out == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    *out = std::make_shared<PaneVirtualImage>(width, height);
    return true;
}

}  // namespace Panekit
