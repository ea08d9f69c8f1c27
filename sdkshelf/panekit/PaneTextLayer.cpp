/*
 * Passes the layer's painting and its mouse events straight back to the view that owns it.
 */
#include "sdkshelf/panekit/PaneTextLayer.h"

#include "sdkshelf/panekit/PaneView.h"

namespace Panekit {

void PaneTextLayer::PaintContent(platform::DrawingContext& dc) {
    owner_.PaintTexts(dc);
}

bool PaneTextLayer::OnMouse(WinEventArgs& event) {
    return owner_.TakeMouse(event);
}

}  // namespace Panekit
