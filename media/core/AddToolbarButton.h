#pragma once
// Puts an image button on the tool bar of a video window through the display's button maker. The
// button's pictures are named after the button ("<name>_Active.png" and the like).
#include "interfaces/IMultiNodeDisplayMgrSet.h"

namespace Avcore {

// Null when there is no display set, its button maker is empty or the display made no button.
Panekit::IButton* AddToolbarButton(const Partsdeck::IMultiNodeDisplayMgrSet* display, int nodeIndex,
                                   int viewIndex, const char* name,
                                   const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler& click,
                                   int position, const Partsdeck::IMultiNodeDisplayMgrSet::TipProvider& tip);

}  // namespace Avcore
