#pragma once
// A view: a child window that draws its elements in creation order and hands its mouse events to
// the owner's event handler. Transparent views lie over the view they are attached under and draw
// only what their owner's draw handler draws.
#include <memory>
#include <string>
#include <vector>

#include "platform/DrawingContext.h"
#include "sdkshelf/panekit/Pane.h"
#include "sdkshelf/panekit/PaneElement.h"
#include "sdkshelf/panekit/PaneOverlayLayer.h"
#include "sdkshelf/panekit/PaneRender.h"
#include "sdkshelf/panekit/PictureFiles.h"

namespace Panekit {

class PaneView final : public Pane, public IView {
  public:
    PaneView(std::string kind, bool transparent);
    ~PaneView() override;

    ILayoutItem* GetLayoutItem() override { return &layoutNode(); }
    HWND GetNativeWindow() override { return window(); }
    void SetDrawHandler(DrawHandler handler) override;
    void SetActiveTest(ActiveTest test) override { activeTest_ = test; }
    void SetEventHandler(EventHandler handler) override { eventHandler_ = handler; }
    void Place(float x, float y, float w, float h) override;
    void FollowParent() override;
    wpRect* GetRect(wpRect* out) override;
    wpRect* GetClientRect(wpRect* out) override;
    IElement* CreateElement(const char* kind) override;
    bool OfferInput(WinEventArgs* event, wpRect* rect) override;
    void ShowView(bool show) override;
    void Redraw(bool all) override;
    // A part: only the owner's drawing, over what the view shows.
    void RedrawPart(bool all) override;
    IWindowRender* GetRenderer(HDC context) override;
    bool SetViewState(int value, int flag) override;
    void Commit() override;
    IntPair MapPointToParent(IntPair point) override;
    bool Reattach(HWND window, bool fullScreen) override;
    bool SetTransparency(int mode, std::uint32_t keyColour, int alpha) override;
    HDC CreateDC(int kind, int width, int height) override;
    void ResetCache(bool clear) override;
    bool CopyToMidDC(int width, int height) override;
    void PaintCache(HDC context, int width, int height) override;

    const std::string& kind() const { return kind_; }
    bool transparent() const { return transparent_; }
    int viewState() const { return viewState_; }
    const std::vector<std::unique_ptr<PaneElement>>& elements() const { return elements_; }
    // The root view of a main view draws its elements from (0, 0) of its own area.
    void SetElementsFromOrigin(bool fromOrigin) { elementsFromOrigin_ = fromOrigin; }
    bool IsActive() const { return activeTest_.empty() || activeTest_(); }
    // The overlay layer's two jobs: drawing the texts and bitmaps, and handing its mouse events to
    // the view.
    void PaintOverlay(platform::DrawingContext& dc);
    bool TakeMouse(WinEventArgs& event);
    // A repaint asked for from any thread (a bitmap handed to an element).
    void InvalidateFromAnyThread();
    // A text or bitmap of the overlay layer changed: the layer is painted again, the view under it
    // is left as it is. Without a layer, the view's paint makes one when something is to show.
    void InvalidateOverlay();
    int transparencyMode() const { return transparencyMode_; }

  protected:
    void PaintContent(platform::DrawingContext& dc) override;
    bool OnMouse(WinEventArgs& event) override;
    bool KeepsDrags() const override { return true; }
    // The play library shows the fisheye second region in an "ofplayview".
    bool ClearsBeforePaint() const override { return kind_ != "ofplayview"; }
    // A transparent view's background is what lies under it.
    bool ErasesToNothing() const override { return transparent_; }

  private:
    // Whether the view's window belongs to a thread other than the caller's.
    bool OnAnotherThread() const;
    bool HasOverlay() const;
    void UpdateOverlayLayer();
    // The colour key or the view's alpha, over what was just drawn.
    void ApplyTransparency(platform::DrawingContext& dc) const;
    // The page's draw handler over `dc`, if any; what it draws of picture files is kept in painted_.
    void DrawByHandler(platform::DrawingContext& dc);

    std::string kind_;
    bool transparent_;
    bool elementsFromOrigin_ = false;
    std::vector<std::unique_ptr<PaneElement>> elements_;
    EventHandler eventHandler_;
    DrawHandler drawHandler_;
    ActiveTest activeTest_;
    PaneRender renderer_;
    PictureFiles::Kept painted_;
    int viewState_ = 0;
    std::vector<std::unique_ptr<platform::DrawingContext>> contexts_;
    std::unique_ptr<platform::DrawingContext> midContext_;
    std::unique_ptr<PaneOverlayLayer> textLayer_;
    int transparencyMode_ = 0;
    std::uint32_t keyColour_ = 0;
    int alpha_ = 255;
};

}  // namespace Panekit
