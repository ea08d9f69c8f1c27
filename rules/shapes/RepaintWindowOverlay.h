#pragma once
// Asks for a new drawing pass over a video window after what a shape draws there changed. A window
// with a transparent overlay view is drawn only when that view paints (the play library's per-frame
// draw callback does not reach it), so the overlay is marked for painting; a window without one is
// drawn with every frame anyway and needs nothing.
#include "interfaces/IMultiNodeDisplayMgrSet.h"

namespace Rulepen {

// False when there is no display, no overlay view for the window, or it could not be marked.
bool RepaintWindowOverlay(const Partsdeck::IMultiNodeDisplayMgrSet* display, int windowId);

}  // namespace Rulepen
