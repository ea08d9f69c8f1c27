#pragma once
// Where a window's view lies, for what is laid over it. The display places each window's video
// view over the window's video picture (letterboxed to the source's aspect). A view's canvas is
// drawn in the view's own pixels: a draw handler takes its rectangle and clip from the view's own
// rectangle (slot 35, (0, 0, width, height)). The window library places a view's elements in the
// coordinates of the view's parent: a picture element over the window takes that rectangle moved
// by the view's place in its parent (slot 33).
#include "interfaces/IMultiNodeDisplayMgrSet.h"

namespace Partsdeck {

class WindowViewRects {
  public:
    // The view's own rectangle, in its own pixels: the rectangle and clip of drawing over the
    // window; zero without a display.
    static wpRect DrawRect(const IMultiNodeDisplayMgrSet* display, int windowId) {
        if (display == nullptr || display->GetWindowDisplayRect.empty()) {
            return wpRect{0, 0, 0, 0};
        }
        return display->GetWindowDisplayRect(windowId);
    }

    // The view's own rectangle from its place in its parent (a region-change signal's rectangle):
    // only the place's width and height count.
    static wpRect DrawRectOfPlace(const wpRect& place) {
        return wpRect{0, 0, place.right - place.left, place.bottom - place.top};
    }

    // The window's video picture in the view's parent's coordinates; zero without a display.
    static wpRect PictureElementRect(const IMultiNodeDisplayMgrSet* display, int windowId) {
        if (display == nullptr || display->GetWindowClientRect.empty()) {
            return wpRect{0, 0, 0, 0};
        }
        const wpRect place = display->GetWindowClientRect(windowId);
        const wpRect own =
            display->GetWindowDisplayRect.empty() ? DrawRectOfPlace(place) : DrawRect(display, windowId);
        return wpRect{place.left + own.left, place.top + own.top, place.left + own.right,
                      place.top + own.bottom};
    }

    // Places a picture element (anything placed by left, top, width and height) over the window's
    // video picture.
    template <typename Element>
    static void PlacePictureElement(Element& element, const IMultiNodeDisplayMgrSet* display, int windowId) {
        const wpRect r = PictureElementRect(display, windowId);
        element.Place(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
};

}  // namespace Partsdeck
