/*
 * Hands out one picture element per window id from a cache: a hit needs no display, and a failed
 * creation is not stored, so the next call for that window tries again.
 */
#include "media/analytics/WindowImageElements.h"

namespace Avcore {

Panekit::IElement* WindowImageElements::ElementOf(const Partsdeck::IMultiNodeDisplayMgrSet* display, int windowId) {
    const auto found = elements_.find(windowId);
    if (found != elements_.end()) {
        return found->second;
    }
    if (display == nullptr || display->GetWindowView.empty()) {
        return nullptr;
    }
    Panekit::IView* view = display->GetWindowView(windowId);
    Panekit::IElement* made = view == nullptr ? nullptr : view->CreateElement("ImageShape");
    if (made != nullptr) {
        elements_.emplace(windowId, made);
    }
    return made;
}

}  // namespace Avcore
