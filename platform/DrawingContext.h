#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DrawingTypes.h"
#include "platform/Raster.h"
#include "platform/RasterLock.h"
#include "platform/Types.h"
#include "platform/WindowTypes.h"

namespace platform {

// Draws into an RGBA raster: a window's (held locked while the context lives) or a bitmap
// selected into a memory context. Coordinates are pixels from the top left; everything is
// clipped to the raster. Right and bottom edges of rectangles are outside, as in the GDI.
class DrawingContext {
  public:
    // A memory context; it draws nothing until a bitmap is selected.
    explicit DrawingContext(std::shared_ptr<Raster> bitmap = nullptr);
    // Null for dead or foreign windows.
    static std::unique_ptr<DrawingContext> forWindow(HWND window);
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    // The handle other code passes around; fromHandle gives the context back.
    HDC handle() { return reinterpret_cast<HDC>(this); }
    static DrawingContext* fromHandle(HDC handle) { return reinterpret_cast<DrawingContext*>(handle); }

    static std::shared_ptr<Raster> createBitmap(int width, int height);
    // Memory contexts only; returns the previous bitmap.
    std::shared_ptr<Raster> selectBitmap(std::shared_ptr<Raster> bitmap);
    Raster* target() { return target_; }
    int width() const { return target_ != nullptr ? target_->width() : 0; }
    int height() const { return target_ != nullptr ? target_->height() : 0; }

    Pen selectPen(const Pen& pen);
    Brush selectBrush(const Brush& brush);
    ColorRef setTextColor(ColorRef color);
    ColorRef setBackgroundColor(ColorRef color);
    int setBackgroundMode(int mode);
    FillMode setFillMode(FillMode mode);
    // Whole-number enlargement of the built-in font (1 = 6 x 8 pixel cells).
    int setTextScale(int scale);

    bool setPixel(int x, int y, ColorRef color);
    ColorRef pixel(int x, int y) const;
    Point moveTo(int x, int y);
    // Draws from the current position up to, but not including, (x, y), which becomes current.
    bool lineTo(int x, int y);
    bool polyline(const std::vector<Point>& points);
    bool rectangle(int left, int top, int right, int bottom);
    bool fillRect(const Rect& rect, const Brush& brush);
    bool frameRect(const Rect& rect, const Brush& brush);
    bool ellipse(int left, int top, int right, int bottom);
    bool polygon(const std::vector<Point>& points);

    bool textOut(int x, int y, const std::string& utf8);
    Size textExtent(const std::string& utf8) const;
    // The height of the text drawn; with DT_CALCRECT only measures, into `rect`.
    int drawText(const std::string& utf8, Rect& rect, std::uint32_t format);

    bool bitBlt(int x, int y, int width, int height, DrawingContext* source, int sourceX, int sourceY,
                std::uint32_t operation);
    bool stretchBlt(int x, int y, int width, int height, DrawingContext& source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, std::uint32_t operation);

  private:
    explicit DrawingContext(std::unique_ptr<RasterLock> windowLock);
    void plot(int x, int y, ColorRef color);
    void stamp(int x, int y);
    void fillSpan(int y, int fromX, int toX, ColorRef color);
    void drawSegment(Point from, Point to, bool includeEnd);
    void drawGlyph(char32_t character, int x, int y);

    std::unique_ptr<RasterLock> windowLock_;
    std::shared_ptr<Raster> bitmap_;
    Raster* target_ = nullptr;
    Pen pen_;
    Brush brush_;
    ColorRef textColor_ = rgb(0, 0, 0);
    ColorRef backgroundColor_ = rgb(255, 255, 255);
    int backgroundMode_ = OPAQUE;
    FillMode fillMode_ = FillMode::Alternate;
    int textScale_ = 1;
    Point position_;
};

}  // namespace platform
