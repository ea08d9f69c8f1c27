#pragma once
// The engine's drawing surface for one frame of the followed window: every drawing call becomes a
// call on the window's render object for the frame's device context, with the engine's colour
// (alpha first) reordered to the render object's (alpha last). Without a render object nothing is
// drawn. Built on the stack for one frame, on the thread that draws it.
#include "interfaces/Ruledraw/CDrawContext.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Rulesetup {

class CDrawContextImpl final : public CDrawContext {
  public:
    CDrawContextImpl(int windowId, const wpRect& videoRect, HDC dc, long port, Panekit::IWindowRender* render)
        : windowId_(windowId), videoRect_(videoRect), dc_(dc), port_(port), render_(render) {}
    ~CDrawContextImpl() = default;
    CDrawContextImpl(const CDrawContextImpl&) = delete;
    CDrawContextImpl& operator=(const CDrawContextImpl&) = delete;

    void DrawLine(const FloatPoint* p1, const FloatPoint* p2, float width, const DrawColour* colour,
                  int style) override;
    void DrawMarkLine(const FloatPoint* p1, const FloatPoint* p2, bool flag) override;
    void DrawText3(float x1, float y1, float x2, float y2, FontRecord font, std::string text, int, int) override;
    void DrawTextInRect(const FloatPoint* p1, const FloatPoint* p2, const FontRecord* font, std::string text,
                        int) override;
    void DrawText(const FloatPoint* at, const FontRecord* font, const char* text, int, int) override;
    void DrawTextAtWindow(const FloatPoint* at, const FontRecord* font, std::string text, int, int) override;
    void DrawRect(const FloatPoint* corner1, const FloatPoint* corner2, float width, const DrawColour* colour,
                  int style) override;
    // This surface does not measure text: 0.0 (the base's -1.0 means "unknown").
    float MeasureTextWidth(FontRecord, const char*) override { return 0.0f; }
    float MeasureTextHeight(FontRecord, const char*) override { return 0.0f; }
    void DrawShapeLabel(const char* text, const FloatPoint points[], int count, float alpha, float red,
                        float green, float blue, int size, int x, int y, int width, int height, int flag) override;

    // The render object's colour and text attributes for the engine's.
    static Panekit::wpColor RenderColour(const DrawColour& colour);
    static Panekit::wpPen RenderPen(const FontRecord& font);

    int WindowId() const { return windowId_; }
    long Port() const { return port_; }

  private:
    void TextInBox(Panekit::wpPoint corner, Panekit::wpPoint opposite, const FontRecord* font,
                   const std::string& text);

    int windowId_;
    wpRect videoRect_;
    HDC dc_;
    long port_;
    Panekit::IWindowRender* render_;
};

}  // namespace Rulesetup
