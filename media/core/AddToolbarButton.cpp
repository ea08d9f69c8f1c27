/*
 * Forwards a button request to the display set's CreateImageButton delegate, checking first that
 * it can be called.
 */
#include "media/core/AddToolbarButton.h"

namespace Avcore {

Panekit::IButton* AddToolbarButton(const Partsdeck::IMultiNodeDisplayMgrSet* display, int nodeIndex,
                                   int viewIndex, const char* name,
                                   const Partsdeck::IMultiNodeDisplayMgrSet::ButtonClickHandler& click,
                                   int position, const Partsdeck::IMultiNodeDisplayMgrSet::TipProvider& tip) {
    if (display == nullptr || display->CreateImageButton.empty()) {
        return nullptr;
    }
    // The click handler goes by address, with no copy made here, and tip moves ahead of position.
    return display->CreateImageButton(nodeIndex, viewIndex, name, tip, &click, position);
}

}  // namespace Avcore
