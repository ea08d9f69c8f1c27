#pragma once
// The drawer's lines, written straight into the canvas's pixel rows: each line is clipped to the
// canvas first, a level or upright line is a filled run of rows, any other a run of steps that each
// write one short span, so a line costs the pixels it covers on the canvas and nothing else. A paint
// draws at most `budget` line pixels; a line that would pass it is left out, as are those after it.
#include <cstdint>
#include <vector>

#include "platform/Raster.h"
#include "platform/WindowTypes.h"

namespace Sketchlay {

class StrokePainter {
  public:
    StrokePainter(platform::Raster& canvas, std::int64_t budget) : canvas_(canvas), left_(budget) {}

    // The pen of the lines that follow: its colour and width in pixels (at least 1).
    void SetPen(platform::ColorRef colour, int width);
    // Both ends are drawn; false when the line was left out for the budget.
    bool Line(platform::Point from, platform::Point to);
    // The lines between the points in order; false when one was left out.
    bool Polyline(const std::vector<platform::Point>& points);
    // The outline of the box whose corners are given, inside them.
    bool Box(platform::Point a, platform::Point b);
    std::int64_t PixelsLeft() const { return left_; }

  private:
    // Fills [left, right) x [top, bottom), cut to the canvas.
    void Fill(int left, int top, int right, int bottom);
    bool Charge(std::int64_t pixels);

    platform::Raster& canvas_;
    std::int64_t left_;
    std::uint8_t pixel_[4] = {0, 0, 0, 255};
    int width_ = 1;
};

}  // namespace Sketchlay
