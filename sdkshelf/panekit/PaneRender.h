#pragma once
// The drawing object of a view: draws into the raster behind the device context it is given (the
// view's window when that is null), clipped and blended as the interface says, and logs every
// call with its arguments.
#include <atomic>
#include <memory>

#include "platform/DrawingContext.h"
#include "sdkshelf/panekit/PaneCanvas.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class PaneRender final : public IWindowRender {
  public:
    PaneRender() = default;
    void SetDefaultWindow(HWND window) { window_.store(window); }

    bool CreateFileSurface(HDC dc, std::shared_ptr<IFileSurface>* out, const char* folder, const char* name,
                           int width, int height) override;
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
    void DrawTextAt(HDC dc, wpPoint topLeft, const wpPen* pen, const char* text, int angle, int flag) override;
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
    void DrawSector(HDC dc, wpPoint centre, wpPoint startEdge, wpPoint endEdge, float radius, float width,
                    wpColor color) override;
    void FillPie(HDC dc, wpPoint centre, float startAngle, float sweepAngle, float radius,
                 wpColor color) override;
    bool GetImageSize(const char* path, int* width, int* height) override;
    bool CreateVirtualImage(std::shared_ptr<IVirtualImage>* out, int width, int height) override;

    static platform::ColorRef ColorOf(const wpColor& color);

  private:
    // Runs `draw` with a canvas over the raster of `dc`, or of the view's window when dc is null.
    template <class Draw>
    void With(HDC dc, const wpRect* clip, Draw draw);

    // Set by whoever asks the view for its renderer: the display's thread and players' threads.
    std::atomic<HWND> window_{nullptr};
};

}  // namespace Panekit
