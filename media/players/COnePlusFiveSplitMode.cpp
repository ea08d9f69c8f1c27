/*
 * Supplies the geometry of a split on a three by three grid whose top-left four cells form the
 * full view. The constructor hands DefaultLayout to CLayoutSplitMode. DrawLines works out the same
 * thirds in window pixels, so a change to the fractions must be made there too.
 */
#include "media/players/COnePlusFiveSplitMode.h"

#include "media/players/SplitGrid.h"

namespace Avcore {

using namespace SplitGrid;

CLayoutSplitMode::Layout COnePlusFiveSplitMode::DefaultLayout() {
    return Layout{2,
                  {0, 0, kTwoThirds, kTwoThirds},
                  {{{0.34f, 0.02f / 3, 0.66f, 0.98f / 3}, {kTwoThirds, 0, kFull, kThird}},
                   {{0.09f, 0.34f, 0.41f, 0.66f}, {kTwoThirds, kThird, kFull, kTwoThirds}},
                   {{0.59f, 0.34f, 0.91f, 0.66f}, {0, kTwoThirds, kThird, kFull}},
                   {{0.09f, 2.02f / 3, 0.41f, 2.98f / 3}, {kThird, kTwoThirds, kTwoThirds, kFull}},
                   {{0.59f, 2.02f / 3, 0.91f, 2.98f / 3}, {kTwoThirds, kTwoThirds, kFull, kFull}}}};
}

COnePlusFiveSplitMode::COnePlusFiveSplitMode(const ComponentContext* context, int windowId, int playerId)
    : CLayoutSplitMode(context, windowId, playerId, DefaultLayout()) {}

void COnePlusFiveSplitMode::DrawLines(Panekit::IWindowRender& renderer, HDC dc, const wpRect& r) {
    const float w = r.right - r.left;
    const float h = r.bottom - r.top;
    Frame(renderer, dc, r);
    // In a 900 by 600 window at 0, 0 the long lines lie at x = 600 and y = 400. The short ones
    // split the right column at y = 200 and the bottom row at x = 300.
    Line(renderer, dc, r, r.left + 2 * w / 3, r.top, r.left + 2 * w / 3, r.bottom);
    Line(renderer, dc, r, r.left, r.top + 2 * h / 3, r.right, r.top + 2 * h / 3);
    Line(renderer, dc, r, r.left + 2 * w / 3, r.top + h / 3, r.right, r.top + h / 3);
    Line(renderer, dc, r, r.left + w / 3, r.top + 2 * h / 3, r.left + w / 3, r.bottom);
}

wpRect COnePlusFiveSplitMode::DrawerRegion(const wpRect& r) const {
    return {r.left, r.top, r.right * 2 / 3, r.bottom * 2 / 3};
}

}  // namespace Avcore
