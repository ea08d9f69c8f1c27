#pragma once
// A renderer of one kind of media item: it draws the item's media text into one cell of a video
// window through the window's drawing surface. Renderers are made by name (CMediaRenderFactory) for
// every item of every drawing pass and released after it; they keep nothing between passes but what
// their caller gives them.
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/types/WinTypes.h"
#include "interfaces/types/wpRect.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class IMediaRender {
  public:
    // Cells whose smaller side is below this many pixels are left undrawn.
    static constexpr float kMinCellSide = 10;

    explicit IMediaRender(const ComponentContext* context);
    virtual ~IMediaRender();
    IMediaRender(const IMediaRender&) = delete;
    IMediaRender& operator=(const IMediaRender&) = delete;

    // A copy that keeps what the last drawing recorded; only the check boxes make one.
    virtual IMediaRender* Clone() { return nullptr; }
    // Draws `media` with the JSON object text `param` (possibly empty) into the cell (window pixels).
    virtual bool Draw(int windowId, HDC dc, float left, float top, float right, float bottom,
                      const char* media, const char* param) = 0;
    // The caption area of a rectangle: from 30 % to 78 % of its height, the left half of its width.
    virtual wpRect GetTextRect(const wpRect& rect);
    static wpRect TextRectOf(const wpRect& rect);
    // A browser ratio enlarges texts by 1.1 at most.
    virtual float LimitScale(float value);

  protected:
    // The window's drawing surface for the device context; null when there is none.
    Panekit::IWindowRender* SurfaceOf(int windowId, HDC dc);
    static bool IsTooSmall(const wpRect& cell);

    ComponentContext context_{};
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
};

}  // namespace Avcore
