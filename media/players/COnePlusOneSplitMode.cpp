/*
 * Gives CLayoutSplitMode a full view on the upper two thirds and one sub-view below it, whose
 * position and shown region UpdateBuilder passes to SendRecord.
 */
#include "media/players/COnePlusOneSplitMode.h"

#include "media/players/SplitGrid.h"

namespace Avcore {

using namespace SplitGrid;

CLayoutSplitMode::Layout COnePlusOneSplitMode::DefaultLayout() {
    return Layout{7, {0, 0, kFull, kTwoThirds}, {{{0.25f, 0.25f, 0.75f, 0.75f}, {kThird, kTwoThirds, kTwoThirds, kFull}}}};
}

COnePlusOneSplitMode::COnePlusOneSplitMode(const ComponentContext* context, int windowId, int playerId)
    : CLayoutSplitMode(context, windowId, playerId, DefaultLayout()) {}

void COnePlusOneSplitMode::DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& r) {
    const float h = r.bottom - r.top;
    Line(renderer, dc, r, 0, h / 2, 0, r.bottom);
}

wpRect COnePlusOneSplitMode::DrawerRegion(const wpRect& r) const {
    return {r.left, r.top, r.right, r.bottom * 2 / 3};
}

// Where the sub-view goes (the middle of the lower third), then what it shows.
CSplitModeHelper::SplitUpdateBuilder COnePlusOneSplitMode::UpdateBuilder() {
    // The lambda holds this, so it must not run after the mode is gone. Of several regions the
    // first is used.
    return [this](const SplitRegion* regions, int count, int w, int h) {
        if (count == 0) {
            return;
        }
        // Multiplying before dividing keeps the thirds close: a width of 100 gives 33 to 66.
        const int record[8] = {w / 3, 2 * h / 3, 2 * w / 3, h,
                               regions[0].left, regions[0].top, regions[0].right, regions[0].bottom};
        SendRecord(record);
    };
}

}  // namespace Avcore
