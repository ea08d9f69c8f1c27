#pragma once
// One plus three: the full view in the window's top-left quarter, three sub-views in the others.
#include "media/players/CLayoutSplitMode.h"

namespace Avcore {

class COnePlusThreeSplitMode : public CLayoutSplitMode {
  public:
    COnePlusThreeSplitMode(const ComponentContext* context, int windowId, int playerId);
    static CLayoutSplitMode::Layout DefaultLayout();

  protected:
    void DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& window) override;
    wpRect DrawerRegion(const wpRect& window) const override;
};

}  // namespace Avcore
