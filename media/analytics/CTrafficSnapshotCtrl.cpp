/*
 * Answers a click on the snapshot button by looking up the window's active player, that player's
 * channel and the latest login, then asking the snapshot interface fetched in OnLoaded for one
 * picture.
 */
#include "media/analytics/CTrafficSnapshotCtrl.h"

#include "framework/ComponentHelpers.h"

namespace Avcore {

void CTrafficSnapshotCtrl::OnLoaded() {
    snapshots_ = Foundation::QueryInterfaceSetOf<Partsdeck::ISnapManagerSet>(&context_, "");
}

// Whatever the state: the request's answer is not the page's.
int CTrafficSnapshotCtrl::Clicked(int nodeIndex, int state) {
    const int playerId = ActivePlayer(nodeIndex);
    const int channel =
        players_ && !players_->GetPlayChannel.empty() ? players_->GetPlayChannel(playerId) : 0;
    const int login = devices_ && !devices_->GetLastLoginResult.empty() ? devices_->GetLastLoginResult() : 0;
    // Without the interface no request goes out, and the state is still returned unchanged.
    if (snapshots_ && !snapshots_->Snapshot.empty()) {
        snapshots_->Snapshot(login, channel, 1);
    }
    return state;
}

}  // namespace Avcore
