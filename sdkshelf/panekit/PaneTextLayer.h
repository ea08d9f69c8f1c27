#pragma once
// The texts of a view lie in a layer of their own over the view, so that what others draw into the
// view's window (a video picture) does not cover them. The layer takes no input of its own: its
// mouse events are the view's.
#include "sdkshelf/panekit/Pane.h"

namespace Panekit {

class PaneView;

class PaneTextLayer final : public Pane {
  public:
    explicit PaneTextLayer(PaneView& owner) : owner_(owner) {}

  protected:
    void PaintContent(platform::DrawingContext& dc) override;
    bool OnMouse(WinEventArgs& event) override;

  private:
    PaneView& owner_;
};

}  // namespace Panekit
