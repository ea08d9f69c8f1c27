#pragma once
// One plus one: the full view over the window's upper two thirds, one sub-view below it.
#include "media/players/CLayoutSplitMode.h"

namespace Avcore {

class COnePlusOneSplitMode : public CLayoutSplitMode {
  public:
    COnePlusOneSplitMode(const ComponentContext* context, int windowId, int playerId);
    static CLayoutSplitMode::Layout DefaultLayout();

  protected:
    void DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& window) override;
    wpRect DrawerRegion(const wpRect& window) const override;
    CSplitModeHelper::SplitUpdateBuilder UpdateBuilder() override;
};

}  // namespace Avcore
