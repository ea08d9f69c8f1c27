#pragma once
// The "ImageShape" elements a controller shows pictures through, one per video window: a view
// draws only its own elements, so a picture over another window needs that window's element.
// Each is made by its window's view on first use and kept (the view owns it).
#include <map>

#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "sdkshelf/panekit/PanekitApi.h"

namespace Avcore {

class WindowImageElements {
  public:
    // The element over `windowId`, made when the window has none yet; null without its view.
    Panekit::IElement* ElementOf(const Partsdeck::IMultiNodeDisplayMgrSet* display, int windowId);

  private:
    std::map<int, Panekit::IElement*> elements_;
};

}  // namespace Avcore
