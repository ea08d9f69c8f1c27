#pragma once
// The texts of a view, and the bitmaps its image elements are given, lie in a layer of their own
// over the view, so that what others draw into the view's window (a video picture) does not cover
// them. The layer takes no input of its own: its mouse events are the view's.
#include "sdkshelf/panekit/Pane.h"

namespace Panekit {

class PaneView;

class PaneOverlayLayer final : public Pane {
  public:
    explicit PaneOverlayLayer(PaneView& owner) : owner_(owner) {}

  protected:
    void PaintContent(platform::DrawingContext& dc) override;
    bool OnMouse(WinEventArgs& event) override;
    // The layer lies over its view: it has no background of its own.
    bool ErasesToNothing() const override { return true; }

  private:
    PaneView& owner_;
};

}  // namespace Panekit
