/*
 * Checks the three slots before calling the first, then follows window to node to player to port;
 * player 0 ends the lookup with 0.
 */
#include "media/calibration/ViewWindowPort.h"

namespace Avcore {

int ViewWindowPort(const Partsdeck::IMultiNodeDisplayMgrSet* display, const Partsdeck::IPlayerMgrSet* players,
                   int window) {
    if (display == nullptr || display->GetWindowId.empty() || players == nullptr ||
        players->GetActivePlayer.empty() || players->GetPlayPort.empty()) {
        return 0;
    }
    const int node = display->GetWindowId(window, 0);
    const int player = players->GetActivePlayer(node);
    return player != 0 ? players->GetPlayPort(player) : 0;
}

}  // namespace Avcore
