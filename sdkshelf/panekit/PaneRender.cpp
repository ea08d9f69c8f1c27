#include "sdkshelf/panekit/PaneRender.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {
namespace {

std::uint8_t Channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

int Whole(float value) {
    return static_cast<int>(value);
}

platform::Pen PenOf(float width, platform::ColorRef color) {
    platform::Pen pen;
    pen.width = std::max(1, Whole(width));
    pen.color = color;
    return pen;
}

platform::ColorRef PenColor(const wpPen* pen) {
    if (pen == nullptr) {
        return platform::rgb(255, 255, 255);
    }
    return platform::rgb(Channel(pen->red), Channel(pen->green), Channel(pen->blue));
}

float Opacity(const wpColor& color) {
    return std::clamp(color.alpha, 0.0f, 1.0f);
}

// The pixel covered by `color` at its opacity.
void BlendPixel(platform::DrawingContext& dc, int x, int y, const wpColor& color) {
    const float opacity = Opacity(color);
    if (opacity <= 0.0f) {
        return;
    }
    if (opacity >= 1.0f) {
        dc.setPixel(x, y, PaneRender::ColorOf(color));
        return;
    }
    const platform::ColorRef under = dc.pixel(x, y);
    const auto mix = [opacity](float top, std::uint8_t bottom) {
        return Channel(top * opacity + static_cast<float>(bottom) * (1.0f - opacity) + 0.5f);
    };
    dc.setPixel(
        x, y,
        platform::rgb(mix(color.red, platform::redOf(under)), mix(color.green, platform::greenOf(under)),
                      mix(color.blue, platform::blueOf(under))));
}

// Fills [left, right) x [top, bottom), clipped to the target.
void BlendRect(platform::DrawingContext& dc, int left, int top, int right, int bottom, const wpColor& color) {
    if (Opacity(color) >= 1.0f) {
        platform::Brush brush{false, PaneRender::ColorOf(color)};
        dc.fillRect(platform::Rect{left, top, right, bottom}, brush);
        return;
    }
    const int fromX = std::max(std::min(left, right), 0);
    const int toX = std::min(std::max(left, right), dc.width());
    const int fromY = std::max(std::min(top, bottom), 0);
    const int toY = std::min(std::max(top, bottom), dc.height());
    for (int y = fromY; y < toY; ++y) {
        for (int x = fromX; x < toX; ++x) {
            BlendPixel(dc, x, y, color);
        }
    }
}

// The built-in font is 8 pixels high; a pen's size enlarges it by whole steps.
int TextScale(const wpPen* pen) {
    constexpr float kFontHeight = 8;
    return pen == nullptr ? 1 : std::max(1, static_cast<int>(pen->size / kFontHeight));
}

void Outline(platform::DrawingContext& dc, int left, int top, int right, int bottom) {
    dc.moveTo(left, top);
    dc.lineTo(right, top);
    dc.lineTo(right, bottom);
    dc.lineTo(left, bottom);
    dc.lineTo(left, top);
}

// An off-screen image of its own raster.
class VirtualImage final : public IVirtualImage {
  public:
    VirtualImage(int width, int height)
        : bitmap_(platform::DrawingContext::createBitmap(width, height)), dc_(bitmap_) {}

    void DrawText(wpPoint point, const wpPen* pen, const char* text, int /*flag*/) override {
        if (text == nullptr) {
            return;
        }
        dc_.setBackgroundMode(platform::TRANSPARENT);
        dc_.setTextColor(PenColor(pen));
        const int previous = dc_.setTextScale(TextScale(pen));
        dc_.textOut(Whole(point.x), Whole(point.y), text);
        dc_.setTextScale(previous);
    }
    bool DrawImage(const char* path, wpRect destination, int* /*sourceX*/, int* /*sourceY*/) override {
        auto picture = PictureFiles::Load(path == nullptr ? "" : path);
        if (!picture) {
            return false;
        }
        DrawPicture(dc_, *picture, Whole(destination.left), Whole(destination.top),
                    Whole(destination.right - destination.left), Whole(destination.bottom - destination.top));
        return true;
    }
    // The image starts transparent: only what was drawn into it lies over the target.
    bool PaintTo(HDC dc) override {
        auto* target = platform::DrawingContext::fromHandle(dc);
        if (target == nullptr || target->target() == nullptr) {
            return false;
        }
        DrawPicture(*target, *bitmap_, 0, 0, bitmap_->width(), bitmap_->height());
        return true;
    }
    // Onto a picture already in the file (a caption onto a captured picture) the image is laid
    // scaled to the picture's size, and the file keeps its format; otherwise the image alone is
    // written as PNG.
    bool SaveToFile(const char* path, int /*width*/, int /*height*/) override {
        if (path == nullptr) {
            return false;
        }
        auto picture = std::make_shared<platform::Raster>();
        bool jpeg = false;
        if (!PictureFiles::Read(path, *picture, &jpeg) || picture->empty()) {
            return bitmap_->savePng(path);
        }
        platform::DrawingContext onto(picture);
        DrawPicture(onto, *bitmap_, 0, 0, picture->width(), picture->height());
        return PictureFiles::Write(path, *picture, jpeg);
    }
    void MeasureText(const wpPen* pen, const char* text, float* width, float* height) override {
        const int previous = dc_.setTextScale(TextScale(pen));
        platform::Size size = dc_.textExtent(text == nullptr ? "" : text);
        dc_.setTextScale(previous);
        if (width != nullptr) {
            *width = static_cast<float>(size.cx);
        }
        if (height != nullptr) {
            *height = static_cast<float>(size.cy);
        }
    }
    void DrawRectangle(wpPoint corner, wpPoint opposite, int width, float /*reserved*/,
                       wpColor color) override {
        dc_.selectPen(PenOf(static_cast<float>(width), PaneRender::ColorOf(color)));
        Outline(dc_, Whole(corner.x), Whole(corner.y), Whole(opposite.x), Whole(opposite.y));
    }

  private:
    std::shared_ptr<platform::Raster> bitmap_;
    platform::DrawingContext dc_;
};

}  // namespace

platform::ColorRef PaneRender::ColorOf(const wpColor& color) {
    return platform::rgb(Channel(color.red), Channel(color.green), Channel(color.blue));
}

template <class Draw>
void PaneRender::With(HDC dc, Draw draw) {
    if (dc != nullptr) {
        draw(*platform::DrawingContext::fromHandle(dc));
        return;
    }
    if (window_ == nullptr) {
        return;
    }
    auto own = platform::DrawingContext::forWindow(window_);
    if (own) {
        draw(*own);
    }
}

void PaneRender::DrawRectangle(HDC dc, const wpRect* /*clip*/, wpPoint corner, wpPoint opposite,
                               int /*style*/, float width, wpColor color) {
    With(dc, [&](platform::DrawingContext& c) {
        c.selectPen(PenOf(width, ColorOf(color)));
        Outline(c, Whole(corner.x), Whole(corner.y), Whole(opposite.x), Whole(opposite.y));
    });
}

void PaneRender::DrawLine(HDC dc, const wpRect* /*clip*/, wpPoint from, wpPoint to, int /*style*/,
                          float width, wpColor color) {
    With(dc, [&](platform::DrawingContext& c) {
        c.selectPen(PenOf(width, ColorOf(color)));
        c.moveTo(Whole(from.x), Whole(from.y));
        c.lineTo(Whole(to.x), Whole(to.y));
    });
}

void PaneRender::DrawPointMark(HDC dc, wpPoint point, int size, float width, wpColor color,
                               int /*reserved*/) {
    With(dc, [&](platform::DrawingContext& c) {
        c.selectPen(PenOf(width, ColorOf(color)));
        const int x = Whole(point.x);
        const int y = Whole(point.y);
        c.moveTo(x - size, y);
        c.lineTo(x + size + 1, y);
        c.moveTo(x, y - size);
        c.lineTo(x, y + size + 1);
    });
}

void PaneRender::FillTwoColours(HDC dc, const wpRect* /*clip*/, wpPoint corner, wpPoint opposite, wpColor a,
                                wpColor b) {
    With(dc, [&](platform::DrawingContext& c) {
        const int middle = (Whole(corner.y) + Whole(opposite.y)) / 2;
        BlendRect(c, Whole(corner.x), Whole(corner.y), Whole(opposite.x), middle, a);
        BlendRect(c, Whole(corner.x), middle, Whole(opposite.x), Whole(opposite.y), b);
    });
}

void PaneRender::FillRectangle(HDC dc, const wpRect* /*clip*/, wpPoint corner, wpPoint opposite,
                               wpColor color) {
    With(dc, [&](platform::DrawingContext& c) {
        BlendRect(c, Whole(corner.x), Whole(corner.y), Whole(opposite.x), Whole(opposite.y), color);
    });
}

bool PaneRender::MeasureText(HDC dc, const wpRect* /*rect*/, const wpPen* pen, const char* text,
                             float* width, float* height) {
    if (text == nullptr) {
        return false;
    }
    platform::DrawingContext measuring;
    platform::DrawingContext* c = dc != nullptr ? platform::DrawingContext::fromHandle(dc) : &measuring;
    const int previous = c->setTextScale(TextScale(pen));
    platform::Size size = c->textExtent(text);
    c->setTextScale(previous);
    if (width != nullptr) {
        *width = static_cast<float>(size.cx);
    }
    if (height != nullptr) {
        *height = static_cast<float>(size.cy);
    }
    return true;
}

void PaneRender::DrawTextInBox(HDC dc, const wpRect* /*clip*/, wpPoint corner, wpPoint opposite,
                               const wpPen* pen, const char* text, int alignment, int /*reserved*/,
                               int /*flag*/) {
    if (text == nullptr) {
        return;
    }
    With(dc, [&](platform::DrawingContext& c) {
        platform::Rect box{Whole(corner.x), Whole(corner.y), Whole(opposite.x), Whole(opposite.y)};
        c.setBackgroundMode(platform::TRANSPARENT);
        c.setTextColor(PenColor(pen));
        const std::uint32_t align = alignment == 2   ? platform::DT_RIGHT
                                    : alignment == 1 ? platform::DT_CENTER
                                                     : platform::DT_LEFT;
        // Drawn at the size it is measured at.
        const int previous = c.setTextScale(TextScale(pen));
        c.drawText(text, box, align | platform::DT_SINGLELINE | platform::DT_VCENTER);
        c.setTextScale(previous);
    });
}

void PaneRender::DrawTextAt(HDC dc, wpPoint topLeft, const wpPen* pen, const char* text, int /*reserved*/,
                            int /*flag*/) {
    if (text == nullptr) {
        return;
    }
    With(dc, [&](platform::DrawingContext& c) {
        c.setBackgroundMode(platform::TRANSPARENT);
        c.setTextColor(PenColor(pen));
        const int previous = c.setTextScale(TextScale(pen));
        c.textOut(Whole(topLeft.x), Whole(topLeft.y), text);
        c.setTextScale(previous);
    });
}

void PaneRender::DrawEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor color) {
    With(dc, [&](platform::DrawingContext& c) {
        c.selectPen(PenOf(width, ColorOf(color)));
        platform::Brush hollow;
        hollow.hollow = true;
        c.selectBrush(hollow);
        c.ellipse(Whole(left), Whole(top), Whole(right), Whole(bottom));
    });
}

void PaneRender::DrawBox(HDC dc, float left, float top, float right, float bottom, float width,
                         wpColor color) {
    DrawRectangle(dc, nullptr, wpPoint{left, top}, wpPoint{right, bottom}, 0, width, color);
}

void PaneRender::FillEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                             wpColor outline, wpColor fill) {
    With(dc, [&](platform::DrawingContext& c) {
        const double centreX = (static_cast<double>(left) + right) / 2;
        const double centreY = (static_cast<double>(top) + bottom) / 2;
        const double radiusX = std::fabs(static_cast<double>(right) - left) / 2;
        const double radiusY = std::fabs(static_cast<double>(bottom) - top) / 2;
        if (radiusX > 0 && radiusY > 0) {
            for (int y = Whole(std::min(top, bottom)); y <= Whole(std::max(top, bottom)); ++y) {
                for (int x = Whole(std::min(left, right)); x <= Whole(std::max(left, right)); ++x) {
                    const double dx = (x + 0.5 - centreX) / radiusX;
                    const double dy = (y + 0.5 - centreY) / radiusY;
                    if (dx * dx + dy * dy <= 1.0) {
                        BlendPixel(c, x, y, fill);
                    }
                }
            }
        }
        c.selectPen(PenOf(width, ColorOf(outline)));
        platform::Brush hollow;
        hollow.hollow = true;
        c.selectBrush(hollow);
        c.ellipse(Whole(left), Whole(top), Whole(right), Whole(bottom));
    });
}

void PaneRender::DrawPolygonLabel(HDC dc, int /*style*/, const char* text, const wpPoint* points, int count,
                                  int size, float red, float green, float blue, float alpha, int /*textFlag*/,
                                  int drawLine) {
    if (points == nullptr || count <= 0) {
        return;
    }
    const wpColor color{red, green, blue, alpha};
    With(dc, [&](platform::DrawingContext& c) {
        if (drawLine != 0 && count > 1) {
            c.selectPen(PenOf(1.0f, ColorOf(color)));
            c.moveTo(Whole(points[0].x), Whole(points[0].y));
            for (int i = 1; i < count; ++i) {
                c.lineTo(Whole(points[i].x), Whole(points[i].y));
            }
        }
        if (text != nullptr) {
            // The built-in font grows in whole steps of its 8-pixel cell.
            const int previous = c.setTextScale(std::max(1, size / 8));
            c.setBackgroundMode(platform::TRANSPARENT);
            c.setTextColor(ColorOf(color));
            c.textOut(Whole(points[0].x), Whole(points[0].y), text);
            c.setTextScale(previous);
        }
    });
}

void PaneRender::DrawArrow(HDC dc, wpPoint from, wpPoint to, float width, wpColor color) {
    With(dc, [&](platform::DrawingContext& c) {
        c.selectPen(PenOf(width, ColorOf(color)));
        c.moveTo(Whole(from.x), Whole(from.y));
        c.lineTo(Whole(to.x), Whole(to.y));
        const double angle = std::atan2(to.y - from.y, to.x - from.x);
        constexpr double kHead = 8.0;
        constexpr double kSpread = 0.5;
        for (double side : {-kSpread, kSpread}) {
            c.moveTo(Whole(to.x), Whole(to.y));
            c.lineTo(Whole(static_cast<float>(to.x - kHead * std::cos(angle + side))),
                     Whole(static_cast<float>(to.y - kHead * std::sin(angle + side))));
        }
    });
}

bool PaneRender::DrawImageFile(HDC dc, const char* path, float left, float top, float right, float bottom,
                               float sourceLeft, float sourceTop) {
    auto picture = PictureFiles::Load(path == nullptr ? "" : path);
    if (!picture) {
        return false;
    }
    With(dc, [&](platform::DrawingContext& c) {
        const int w = Whole(right - left);
        const int h = Whole(bottom - top);
        const int sx = Whole(sourceLeft);
        const int sy = Whole(sourceTop);
        if (c.target() == nullptr) {
            return;
        }
        platform::Raster& target = *c.target();
        for (int row = 0; row < h && sy + row < picture->height(); ++row) {
            for (int column = 0; column < w && sx + column < picture->width(); ++column) {
                target.setPixel(Whole(left) + column, Whole(top) + row,
                                picture->pixel(sx + column, sy + row));
            }
        }
    });
    return true;
}

wpColor PaneRender::GetColorAt(HDC dc, const wpRect* clip, wpPoint point) {
    wpColor colour{0, 0, 0, 0};
    if (clip != nullptr && (point.x < clip->left || point.x >= clip->right || point.y < clip->top ||
                            point.y >= clip->bottom)) {
        return colour;
    }
    With(dc, [&](platform::DrawingContext& c) {
        if (c.target() == nullptr || point.x < 0 || point.y < 0 || Whole(point.x) >= c.target()->width() ||
            Whole(point.y) >= c.target()->height()) {
            return;
        }
        const platform::ColorRef pixel = c.pixel(Whole(point.x), Whole(point.y));
        colour = wpColor{static_cast<float>(platform::redOf(pixel)), static_cast<float>(platform::greenOf(pixel)),
                         static_cast<float>(platform::blueOf(pixel)), 1.0f};
    });
    return colour;
}

bool PaneRender::GetImageSize(const char* path, int* width, int* height) {
    auto picture = PictureFiles::Load(path == nullptr ? "" : path);
    if (!picture) {
        return false;
    }
    if (width != nullptr) {
        *width = picture->width();
    }
    if (height != nullptr) {
        *height = picture->height();
    }
    return true;
}

bool PaneRender::CreateVirtualImage(std::shared_ptr<IVirtualImage>* out, int width, int height) {
    if (out == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    *out = std::make_shared<VirtualImage>(width, height);
    return true;
}

}  // namespace Panekit
