#pragma once
// One plus three below: the full view over the window's upper two thirds, three sub-views below it.
#include "media/players/CLayoutSplitMode.h"

namespace Avcore {

class COnePlusThreeUDSplitMode : public CLayoutSplitMode {
  public:
    COnePlusThreeUDSplitMode(const ComponentContext* context, int windowId, int playerId);
    static CLayoutSplitMode::Layout DefaultLayout();

  protected:
    void DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& window) override;
    wpRect DrawerRegion(const wpRect& window) const override;
    CSplitModeHelper::SplitUpdateBuilder UpdateBuilder() override;
};

}  // namespace Avcore
