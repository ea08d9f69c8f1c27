#pragma once
// The raster behind a device context as the drawing object paints it: everything is limited to a
// clip rectangle (and the raster), colours are blended by their alpha, and the pixels one
// operation covers are blended once each, so that overlapping pen stamps of a translucent stroke
// do not darken where they meet.
#include <cstdint>
#include <vector>

#include "platform/Raster.h"
#include "platform/WindowTypes.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneCanvas {
  public:
    // Over `raster`, within `clip` when it is given (whole pixels, right and bottom outside).
    PaneCanvas(platform::Raster& raster, const wpRect* clip);

    const platform::Rect& clip() const { return clip_; }
    bool Contains(int x, int y) const {
        return x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom;
    }

    // One operation's pixels: marked first, blended in `colour` when the operation ends.
    class Stroke {
      public:
        Stroke(PaneCanvas& canvas, const wpColor& colour);
        ~Stroke();
        Stroke(const Stroke&) = delete;
        Stroke& operator=(const Stroke&) = delete;

        void Mark(int x, int y);
        // [fromX, toX) of row y.
        void Span(int y, int fromX, int toX);
        // A square pen of `width` pixels whose top left lies (width - 1) / 2 above and left of the point.
        void Stamp(int x, int y, int width);
        // Both end points included, the width across the line.
        void Line(wpPoint from, wpPoint to, float width);

      private:
        PaneCanvas& canvas_;
        wpColor colour_;
        bool opaque_;
        std::vector<std::uint8_t> marks_;  // over the clip rectangle, for translucent colours
    };

    // [left, right) x [top, bottom), corners in either order.
    void FillRect(float left, float top, float right, float bottom, const wpColor& colour);
    // Outline through both corners, `width` pixels wide. Outlines, lines and arcs take their colour
    // through StrokeColour.
    void Outline(wpPoint corner, wpPoint opposite, float width, const wpColor& colour);
    void Line(wpPoint from, wpPoint to, float width, const wpColor& colour);
    // Angles in degrees from the positive x axis towards the positive y axis (clockwise on
    // screen); the pie covers the pixels whose centres lie within the radius and the sweep.
    void Pie(wpPoint centre, float startDegrees, float sweepDegrees, float radius, const wpColor& colour);
    // Both radii and the arc between them, clockwise from the start edge to the end edge.
    void SectorOutline(wpPoint centre, wpPoint startEdge, wpPoint endEdge, float radius, float width,
                       const wpColor& colour);
    void EllipseOutline(float left, float top, float right, float bottom, float width, const wpColor& colour);
    // The colour at a point of the clip: the raster's red, green and blue and its alpha as 0..1;
    // all zero outside.
    wpColor ColourAt(wpPoint point) const;

    // One pixel laid over by the colour's alpha (nothing outside the clip).
    void Blend(int x, int y, const wpColor& colour);

    platform::Raster& raster() { return raster_; }

  private:

    platform::Raster& raster_;
    platform::Rect clip_;
};

// Alpha above 1 counts as 1, below 0 as 0.
float Opacity(const wpColor& colour);
// Lines, outlines, arcs and texts are drawn opaque whatever their alpha, as the callers of the
// outline operations mean them (they pass 0 or a fraction for a solid stroke); fills and pies
// blend by their alpha, and a fill of alpha 0 draws nothing.
wpColor StrokeColour(wpColor colour);

}  // namespace Panekit
