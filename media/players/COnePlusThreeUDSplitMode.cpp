/*
 * Describes a split with a wide view above a row of three to CLayoutSplitMode, and builds the
 * record that is sent when the regions change. The row's order in DefaultLayout(), left to right,
 * gives each sub-view its cell.
 */
#include "media/players/COnePlusThreeUDSplitMode.h"

#include "media/players/SplitGrid.h"

namespace Avcore {

using namespace SplitGrid;

CLayoutSplitMode::Layout COnePlusThreeUDSplitMode::DefaultLayout() {
    return Layout{8,
                  {0, 0, kFull, kTwoThirds},
                  {{{0.255f, 0.005f, 0.745f, 0.495f}, {0, kTwoThirds, kThird, kFull}},
                   {{0.005f, 0.505f, 0.495f, 0.995f}, {kThird, kTwoThirds, kTwoThirds, kFull}},
                   {{0.505f, 0.505f, 0.995f, 0.995f}, {kTwoThirds, kTwoThirds, kFull, kFull}}}};
}

COnePlusThreeUDSplitMode::COnePlusThreeUDSplitMode(const ComponentContext* context, int windowId, int playerId)
    : CLayoutSplitMode(context, windowId, playerId, DefaultLayout()) {}

void COnePlusThreeUDSplitMode::DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& r) {
    Line(renderer, dc, r, 0, 2 * r.bottom / 3, r.right, 2 * r.bottom / 3);
    Line(renderer, dc, r, r.right / 3, 2 * r.bottom / 3, r.right / 3, r.bottom);
    Line(renderer, dc, r, 2 * r.right / 3, 2 * r.bottom / 3, 2 * r.right / 3, r.bottom);
}

wpRect COnePlusThreeUDSplitMode::DrawerRegion(const wpRect& r) const {
    return {r.left, r.top, r.right, r.bottom * 2 / 3};
}

// Where the full view goes (the upper two thirds), then what the three sub-views show.
CSplitModeHelper::SplitUpdateBuilder COnePlusThreeUDSplitMode::UpdateBuilder() {
    // The builder captures this, so it must not be called once the mode is destroyed. With fewer
    // than three regions it sends nothing, as the loop below reads regions[2].
    return [this](const SplitRegion* regions, int count, int w, int h) {
        if (count < 3) {
            return;
        }
        // Four numbers for the full view, then four for each sub-view: a 1920 by 1080 picture
        // starts with 0, 0, 1920, 720, and the last region fills record[12] to record[15].
        int record[16] = {0, 0, w, 2 * h / 3};
        for (int i = 0; i < 3; ++i) {
            record[4 + 4 * i] = regions[i].left;
            record[5 + 4 * i] = regions[i].top;
            record[6 + 4 * i] = regions[i].right;
            record[7 + 4 * i] = regions[i].bottom;
        }
        SendRecord(record);
    };
}

}  // namespace Avcore
