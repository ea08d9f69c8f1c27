#pragma once
// The drawing object of a view: draws into the device context it is given (the view's window when
// that is null) with the platform drawing context.
#include <memory>

#include "platform/DrawingContext.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneRender final : public IWindowRender {
  public:
    PaneRender() = default;
    void SetDefaultWindow(HWND window) { window_ = window; }

    void DrawRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, int style, float width,
                       wpColor color) override;
    void DrawLine(HDC dc, const wpRect* clip, wpPoint from, wpPoint to, int style, float width,
                  wpColor color) override;
    void DrawPointMark(HDC dc, wpPoint point, int size, float width, wpColor color, int reserved) override;
    void FillTwoColours(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, wpColor a,
                        wpColor b) override;
    void FillRectangle(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, wpColor color) override;
    bool MeasureText(HDC dc, const wpRect* rect, const wpPen* pen, const char* text, float* width,
                     float* height) override;
    void DrawTextInBox(HDC dc, const wpRect* clip, wpPoint corner, wpPoint opposite, const wpPen* pen,
                       const char* text, int alignment, int reserved, int flag) override;
    void DrawTextAt(HDC dc, wpPoint topLeft, const wpPen* pen, const char* text, int reserved,
                    int flag) override;
    void DrawEllipse(HDC dc, float left, float top, float right, float bottom, float width,
                     wpColor color) override;
    void DrawBox(HDC dc, float left, float top, float right, float bottom, float width,
                 wpColor color) override;
    void FillEllipse(HDC dc, float left, float top, float right, float bottom, float width, wpColor outline,
                     wpColor fill) override;
    wpColor GetColorAt(HDC dc, const wpRect* clip, wpPoint point) override;
    void DrawPolygonLabel(HDC dc, int style, const char* text, const wpPoint* points, int count, int size,
                          float red, float green, float blue, float alpha, int textFlag,
                          int drawLine) override;
    void DrawArrow(HDC dc, wpPoint from, wpPoint to, float width, wpColor color) override;
    bool DrawImageFile(HDC dc, const char* path, float left, float top, float right, float bottom,
                       float sourceLeft, float sourceTop) override;
    bool GetImageSize(const char* path, int* width, int* height) override;
    bool CreateVirtualImage(std::shared_ptr<IVirtualImage>* out, int width, int height) override;

    static platform::ColorRef ColorOf(const wpColor& color);

  private:
    // Runs `draw` with the context of `dc`, or of the view's window when dc is null.
    template <class Draw>
    void With(HDC dc, Draw draw);

    HWND window_ = nullptr;
};

}  // namespace Panekit
