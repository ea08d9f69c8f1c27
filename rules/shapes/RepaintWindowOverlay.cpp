#include "rules/shapes/RepaintWindowOverlay.h"

#include "platform/Windows.h"

namespace Rulepen {

bool RepaintWindowOverlay(const Partsdeck::IMultiNodeDisplayMgrSet* display, int windowId) {
    if (display == nullptr || display->GetTransWindowHandle.empty()) {
        return false;
    }
    HWND overlay = display->GetTransWindowHandle(windowId);
    if (overlay == nullptr) {
        return false;
    }
    // The overlay paints its whole area itself: no background erase first.
    return platform::Windows::invalidate(overlay, false, false);
}

}  // namespace Rulepen
