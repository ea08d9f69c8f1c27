/*
 * Keeps the file's pixels in picture_ between Open and Close, with open_ as the gate for the other
 * two calls, so drawn text reaches the disk only through Close.
 */
#include "sdkshelf/panekit/PaneFileSurface.h"

#include "sdkshelf/panekit/PaneBitmap.h"
#include "sdkshelf/panekit/PaneCallLog.h"
#include "sdkshelf/panekit/PaneCanvas.h"
#include "sdkshelf/panekit/PaneText.h"

namespace Panekit {

bool PaneFileSurface::Open() {
    PaneCallLog::Add("Surface.Open", path_);
    open_ = PaneBitmap::ReadFile(path_, picture_);
    return open_;
}

bool PaneFileSurface::Close() {
    PaneCallLog::Add("Surface.Close", path_);
    if (!open_) {
        return false;
    }
    // Cleared before the write, so the surface counts as closed whatever WriteFile returns.
    open_ = false;
    return PaneBitmap::WriteFile(path_, picture_, width_, height_);
}

void PaneFileSurface::DrawText(const char* text, wpPoint point, const wpPen* pen) {
    PaneCallLog::Add("Surface.DrawText", text, point, pen);
    if (!open_) {
        return;
    }
    PaneCanvas canvas(picture_, nullptr);
    PaneText::Draw(canvas, point.x, point.y, pen, text);
}

}  // namespace Panekit
