#pragma once
// One plus five: the full view over the window's top-left two thirds, five sub-views round it.
#include "media/players/CLayoutSplitMode.h"

namespace Avcore {

class COnePlusFiveSplitMode : public CLayoutSplitMode {
  public:
    COnePlusFiveSplitMode(const ComponentContext* context, int windowId, int playerId);
    static CLayoutSplitMode::Layout DefaultLayout();

  protected:
    void DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& window) override;
    wpRect DrawerRegion(const wpRect& window) const override;
};

}  // namespace Avcore
