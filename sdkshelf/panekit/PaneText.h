#pragma once
// Texts in the platform's bitmap font at any pixel size: the glyphs' 8-pixel cells are scaled
// (nearest pixel) to the pen's size and may be turned by an angle. What Measure answers is what
// Draw covers.
#include <string>

#include "sdkshelf/panekit/PaneCanvas.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneText {
  public:
    // Pixels per font pixel: the pen's size over the 8-pixel cell; 1 without a pen or a size.
    static float Scale(const wpPen* pen);
    // Width and height of the unturned text.
    static void Measure(const wpPen* pen, const char* text, float* width, float* height);
    // The pen's size when the text fits `room` pixels across at it; else the largest whole multiple
    // of the font's cell height below it at which it fits, the cell height at least (a size at or
    // below the cell height stays).
    static float FittingSize(const wpPen* pen, const char* text, float room);
    // The text with its top left at (x, y), in the pen's colour and alpha.
    static void Draw(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text);
    // The text with its bottom left at (x, y), turned about that point by `degrees` counter-clockwise
    // on screen (30 makes it rise to the right), in the pen's colour and alpha.
    static void DrawTurned(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text,
                           float degrees);
    // Characters of a UTF-8 text; each one takes a cell (those outside ASCII show as '?').
    static std::u32string Characters(const char* text);

  private:
    // The text with its top left at (x, y), turned about that point by `degrees` counter-clockwise.
    static void DrawFromTopLeft(PaneCanvas& canvas, float x, float y, const wpPen* pen, const char* text,
                                float degrees);
};

}  // namespace Panekit
