#pragma once
// The drawing surface handed to the engine for one frame: 17 operations in slot order. The
// defaults do nothing; the text measures answer -1.0. Strings passed by value belong to the callee.
#include <string>

#include "interfaces/Ruledraw/RuledrawTypes.h"

class CDrawContext {
  public:
    virtual void Reserved0(int) {}
    // style 0 plain, or one of the lane styles.
    virtual void DrawLine(const FloatPoint* p1, const FloatPoint* p2, float width, const DrawColour* colour,
                          int style) {}
    virtual void DrawMarkLine(const FloatPoint* p1, const FloatPoint* p2, bool flag) {}
    virtual void DrawText3(float x1, float y1, float x2, float y2, FontRecord font, std::string text, int,
                           int) {}
    virtual void DrawTextInRect(const FloatPoint* p1, const FloatPoint* p2, const FontRecord* font,
                                std::string text, int) {}
    virtual void DrawText(const FloatPoint* at, const FontRecord* font, const char* text, int, int) {}
    virtual void DrawTextAtWindow(const FloatPoint* at, const FontRecord* font, std::string text, int, int) {}
    virtual void DrawText7(int, int, std::string text, int) {}
    virtual void Reserved8(int, int, int, int, int, int, int, int) {}
    virtual void DrawPointMark(const FloatPoint* p1, const FloatPoint* p2, float width,
                               const DrawColour* colour) {}
    // An axis-aligned rectangle given by two opposite corners.
    virtual void DrawRect(const FloatPoint* corner1, const FloatPoint* corner2, float width,
                          const DrawColour* colour, int style) {}
    virtual void Reserved11(int, int, int) {}
    virtual float MeasureTextWidth(FontRecord font, const char* text) { return -1.0f; }
    virtual float MeasureTextHeight(FontRecord font, const char* text) { return -1.0f; }
    // Only a layer context is given one; it copies the pair.
    virtual void SetRedrawCallback(const RedrawCallback* callback) {}
    virtual void Reserved15(int, int) {}
    // A label placed along an outline; (x, y, width, height) is the video area.
    virtual void DrawShapeLabel(const char* text, const FloatPoint points[], int count, float alpha,
                                float red, float green, float blue, int size, int x, int y, int width,
                                int height, int flag) {}

  protected:
    ~CDrawContext() = default;
};
