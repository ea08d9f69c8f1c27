/*
 * Hands painting and mouse events to the owning view, keeping nothing but the reference to it.
 */
#include "sdkshelf/panekit/PaneOverlayLayer.h"

#include "sdkshelf/panekit/PaneView.h"

namespace Panekit {

void PaneOverlayLayer::PaintContent(platform::DrawingContext& dc) {
    owner_.PaintOverlay(dc);
}

bool PaneOverlayLayer::OnMouse(WinEventArgs& event) {
    return owner_.TakeMouse(event);
}

}  // namespace Panekit
