/*
 * Gives CLayoutSplitMode the geometry of a two-by-two split: a layout in relative units, handed
 * over by the constructor, and the lines and drawer area worked out from the window rectangle.
 */
#include "media/players/COnePlusThreeSplitMode.h"

#include "media/players/SplitGrid.h"

namespace Avcore {

using namespace SplitGrid;

CLayoutSplitMode::Layout COnePlusThreeSplitMode::DefaultLayout() {
    // Each sub-view pairs a rectangle in fractions of 1, here 0.49 wide and high, with its cell in
    // grid units.
    return Layout{1,
                  {0, 0, kHalf, kHalf},
                  {{{0.255f, 0.005f, 0.745f, 0.495f}, {kHalf, 0, kFull, kHalf}},
                   {{0.005f, 0.505f, 0.495f, 0.995f}, {0, kHalf, kHalf, kFull}},
                   {{0.505f, 0.505f, 0.995f, 0.995f}, {kHalf, kHalf, kFull, kFull}}}};
}

COnePlusThreeSplitMode::COnePlusThreeSplitMode(const ComponentContext* context, int windowId, int playerId)
    : CLayoutSplitMode(context, windowId, playerId, DefaultLayout()) {}

void COnePlusThreeSplitMode::DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& r) {
    const float w = r.right - r.left;
    const float h = r.bottom - r.top;
    Frame(renderer, dc, r);
    // Half the width is added to the left edge: from 100 to 500 the line stands at 300.
    Line(renderer, dc, r, r.left + w / 2, r.top, r.left + w / 2, r.bottom);
    Line(renderer, dc, r, r.left, r.top + h / 2, r.right, r.top + h / 2);
}

wpRect COnePlusThreeSplitMode::DrawerRegion(const wpRect& r) const {
    return {r.left, r.top, r.right * 0.5f, r.bottom * 0.5f};
}

}  // namespace Avcore
