#pragma once
// What views and image buttons share: a platform child window placed in its parent's coordinates,
// the layout item through which callers attach it, and the translation of the window's mouse and
// key messages into window-event records.
#include <cstdint>
#include <mutex>

#include "platform/DrawingContext.h"
#include "platform/Windows.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Panekit {

class Pane;
class PaneMainView;

// The layout item of a pane: attaching it under another item makes the pane's window a child of
// that item's window.
class LayoutNode final : public ILayoutItem {
  public:
    explicit LayoutNode(Pane& owner) : owner_(owner) {}
    bool Attach(ILayoutItem* parent, int kind, int identifier) override;
    bool AddChild(ILayoutItem* child) override;
    Pane& owner() { return owner_; }

  private:
    Pane& owner_;
};

class Pane {
  public:
    Pane();
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;
    virtual ~Pane();

    // The pane that owns a window of this library, or null.
    static Pane* Of(HWND window);

    HWND window() const { return window_; }
    int identifier() const { return identifier_; }
    LayoutNode& layoutNode() { return layoutNode_; }
    // A copy: players' threads read a view's rectangle while the view's thread places it.
    wpRect rect() const {
        std::lock_guard<std::mutex> lock(rectMutex_);
        return rect_;
    }

    // Makes (or moves) the pane's window under `parent`; false when the parent has no window.
    bool AttachUnder(HWND parent, int identifier);
    // Position in the parent's coordinates; the window follows and the pane repaints.
    void PlaceAt(float x, float y, float w, float h);
    // Repaints the window's raster now.
    void Paint();
    // Asks for a repaint through the window's next paint message.
    void Invalidate();
    // The main view the pane lies in (through its window's ancestors), or null.
    PaneMainView* MainViewOf() const;
    void SetMainView(PaneMainView* mainView) { mainView_ = mainView; }

    // Window messages of the pane's window.
    std::intptr_t HandleMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam);

  protected:
    // Draws the content into the cleared raster.
    virtual void PaintContent(platform::DrawingContext& dc) = 0;
    // A mouse event at the pane; true when taken.
    virtual bool OnMouse(WinEventArgs& event) = 0;
    // Whether a left drag that begins in the pane keeps the mouse until the button goes up (views,
    // where rectangles are dragged; buttons take single clicks).
    virtual bool KeepsDrags() const { return false; }
    // False for a window whose picture another library draws: a repaint leaves it as it is.
    virtual bool ClearsBeforePaint() const { return true; }
    // True for a window that shows only what is painted into it (a transparent view, a view's
    // overlay layer): an erase leaves its picture for the paint that follows, instead of filling
    // it with the class's opaque background, which would show until that paint came.
    virtual bool ErasesToNothing() const { return false; }
    // The record of an event at (x, y) of the pane.
    WinEventArgs MakeEvent(int kind, int x, int y) const;
    int Width() const;
    int Height() const;

  private:
    static void EnsureWindowClass();
    void ForwardKey(std::uint16_t key);

    HWND window_ = nullptr;
    int identifier_ = 0;
    mutable std::mutex rectMutex_;
    wpRect rect_{0, 0, 0, 0};
    LayoutNode layoutNode_{*this};
    PaneMainView* mainView_ = nullptr;
};

// The event kind of a mouse or key message, 0 for others.
int EventKindOf(std::uint32_t message);

}  // namespace Panekit
