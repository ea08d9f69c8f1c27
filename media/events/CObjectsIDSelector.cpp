/*
 * Turns left presses on one window into a selection of tracked objects. Activate hooks the
 * instance into window events and into the player's frame and status signals. OnLButtonDown then
 * scales the press to the grid, asks the drawer for the object there, toggles it, reports the
 * change and repaints its mark. The grid range follows the type of the analysis data last seen.
 * Deactivate undoes the hooks and marks, for which it still needs the player ID and draw key.
 */
#include "media/events/CObjectsIDSelector.h"

#include <cstring>

#include "framework/ComponentHelpers.h"
#include "interfaces/types/WinEventArgs.h"
#include "media/core/OverlayDrawer.h"
#include "media/core/RectHelpers.h"
#include "media/core/WinEventKey.h"

namespace Avcore {

namespace {

constexpr int kHitTest = 6;
constexpr int kMarkConfig = 14;
constexpr int kMarkValueOffset = 96;
constexpr int kStatusClosed = 4;
// 65280 is 0x00FF00, which is green whether red or blue comes first.
constexpr int32_t kMarkGreen = 65280;

}  // namespace

CObjectsIDSelector::CObjectsIDSelector(const ComponentContext* context, int node) : node_(node) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    display_ = Foundation::QueryInterfaceSetOf<Partsdeck::IMultiNodeDisplayMgrSet>(&context_, "");
    players_ = Foundation::QueryInterfaceSetOf<Partsdeck::IPlayerMgrSet>(&context_, "");
    // Bound once, because connecting and disconnecting must present the same delegate.
    analysisHandler_.bind(this, &CObjectsIDSelector::OnAnalysisData);
    statusHandler_.bind(this, &CObjectsIDSelector::OnPlayerStatus);
}

CObjectsIDSelector::~CObjectsIDSelector() = default;

bool CObjectsIDSelector::Activate(unsigned int playerId, const ChangedHandler& onChanged) {
    // Activating again, even for the same player, starts afresh: the old marks are removed and the
    // selection is emptied.
    if (active_ || playerId != playerId_) {
        Deactivate();
    }
    if (display_ && !display_->RegisterWinEventHandler.empty()) {
        display_->RegisterWinEventHandler(WinEventKeyOf(display_.get(), node_), this);
    }
    active_ = true;
    playerId_ = playerId;
    const int player = static_cast<int>(playerId);
    // The drawer instance of the player is named by its play port.
    drawKey_ = players_ && !players_->GetPlayPort.empty() ? players_->GetPlayPort(player) : 0;
    if (players_ && !players_->ConnectDecodedFrame.empty()) {
        players_->ConnectDecodedFrame(player, analysisHandler_);
    }
    if (players_ && !players_->ConnectPlayerStatus.empty()) {
        players_->ConnectPlayerStatus(player, statusHandler_);
    }
    onChanged_ = onChanged;
    return true;
}

bool CObjectsIDSelector::Deactivate() {
    if (!active_) {
        return true;
    }
    // Must come before the resets below: unmarking needs the selected records and the draw key.
    ClearMarks();
    if (display_ && !display_->UnregisterWinEventHandler.empty()) {
        display_->UnregisterWinEventHandler(WinEventKeyOf(display_.get(), node_), this);
    }
    const int player = static_cast<int>(playerId_);
    if (players_ && !players_->DisconnectDecodedFrame.empty()) {
        players_->DisconnectDecodedFrame(player, analysisHandler_);
    }
    if (players_ && !players_->DisconnectPlayerStatus.empty()) {
        players_->DisconnectPlayerStatus(player, statusHandler_);
    }
    playerId_ = 0;
    drawKey_ = 0;
    onChanged_.clear();
    active_ = false;
    selected_.clear();
    return true;
}

bool CObjectsIDSelector::AcceptLButtonDown(int, WinEventArgs*, int* primary, int*) {
    if (!active_) {
        return false;
    }
    if (primary != nullptr) {
        *primary = 3;
    }
    return true;
}

// Answers 1 on every path, so the result does not tell whether an object was hit.
int CObjectsIDSelector::OnLButtonDown(WinEventArgs* event, int) {
    if (event == nullptr || !active_) {
        return 1;
    }
    wpPoint point{static_cast<float>(event->x), static_cast<float>(event->y)};
    ScalePointsToRange(&point, 1, event->windowRect, gridRange_);
    HitRecord record{};
    // The record serves as question and answer: x and y go in as its first eight bytes, and after
    // a hit the object ID is read from where x stood.
    const int32_t xy[2] = {static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
    std::memcpy(record.data(), xy, sizeof(xy));
    // A missing drawer answers nothing: that is no hit either.
    if (!Sketch::Ioctl.Available(context_.ResolveFunction) ||
        Sketch::Ioctl(&context_, drawKey_, kHitTest, record.data(), static_cast<int>(record.size())) == -1) {
        return 1;
    }
    int32_t objectId = 0;
    std::memcpy(&objectId, record.data(), sizeof(objectId));
    const int result = Toggle(record);
    if (result == 1) {
        return 1;  // an eleventh object is refused silently
    }
    const bool added = result == 0;
    if (!onChanged_.empty()) {
        onChanged_(drawKey_, node_, objectId, added);
    }
    Mark(objectId, record, added);
    return 1;
}

int CObjectsIDSelector::Toggle(const HitRecord& record) {
    int32_t objectId = 0;
    std::memcpy(&objectId, record.data(), sizeof(objectId));
    auto found = selected_.find(objectId);
    // The object ID alone decides. Removal is tested before the limit, so with ten selected a
    // press on one of them still takes it out.
    if (found != selected_.end()) {
        selected_.erase(found);
        return 2;
    }
    if (static_cast<int>(selected_.size()) >= kMaxSelected) {
        return 1;
    }
    // The whole record is kept because ClearMarks later needs its value bytes to build the
    // unmarking.
    selected_.emplace(objectId, record);
    return 0;
}

void CObjectsIDSelector::Mark(int objectId, const HitRecord& record, bool set) {
    char mark[kMarkRecordSize] = {};
    // The record starts zeroed and is filled at fixed offsets. Marking object 7 writes 136, 1, 7,
    // then flag 0 at byte 17 and style 3, 65280, 4 from byte 20; unmarking writes flag 1 and a
    // style of zeros.
    const int32_t head[3] = {kMarkRecordSize, 1, objectId};
    std::memcpy(mark, head, sizeof(head));
    std::memcpy(mark + 12, record.data() + kMarkValueOffset, 2);
    mark[17] = set ? 0 : 1;
    const int32_t style[3] = {set ? 3 : 0, set ? kMarkGreen : 0, set ? 4 : 0};
    std::memcpy(mark + 20, style, sizeof(style));
    Sketch::IVSGeneralConfig(&context_, drawKey_, kMarkConfig, mark, kMarkRecordSize);
}

void CObjectsIDSelector::ClearMarks() {
    for (const auto& [objectId, record] : selected_) {
        Mark(objectId, record, false);
    }
}

bool CObjectsIDSelector::OnAnalysisData(int, char*, long type, long, long, void*) {
    // Other types leave the range alone, so whichever of these two came last decides how the next
    // press is scaled.
    if (type == 6) {
        gridRange_ = 1023;
    } else if (type == 7) {
        gridRange_ = 8191;
    }
    return true;
}

bool CObjectsIDSelector::OnPlayerStatus(int, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                                        Partsdeck::IPlayerMgrSet::PlayingSubState) {
    // A close reported for another player, or when nothing is active, is ignored.
    if (active_ && static_cast<unsigned int>(playerId) == playerId_ && status == kStatusClosed) {
        Deactivate();
    }
    return true;
}

}  // namespace Avcore
