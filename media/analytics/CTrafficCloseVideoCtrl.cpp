#include "media/analytics/CTrafficCloseVideoCtrl.h"

#include <json/json.h>

#include "framework/ComponentHelpers.h"

namespace Avcore {

// Only a click (state 2) closes; the page hears of a player that was closed.
int CTrafficCloseVideoCtrl::Clicked(int nodeIndex, int state) {
    const int playerId = ActivePlayer(nodeIndex);
    if (state == kClicked && players_ && !players_->ClosePlayer.empty() && players_->ClosePlayer(playerId)) {
        Json::Value params;
        params["nodeIndex"] = nodeIndex;
        params["playerID"] = playerId;
        Foundation::FirePageEvent(&context_, "CloseWindow", params);
    }
    return state;
}

}  // namespace Avcore
