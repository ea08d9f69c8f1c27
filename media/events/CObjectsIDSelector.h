#pragma once
// Picks tracked objects of a window's analysis overlay by left clicks: the overlay drawer says which
// object lies under the press, the picker toggles it in a selection of at most ten, marks or unmarks
// it on the overlay and reports the change. Component thread, except the analysis data handler.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>

#include "framework/ComponentContext.h"
#include "framework/FastDelegate.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "interfaces/IPlayerMgrSet.h"
#include "media/core/IWinEventHandler.h"

namespace Avcore {

class CObjectsIDSelector : public Foundation::IWinEventHandler {
  public:
    // (draw key, node, object ID, selected)
    using ChangedHandler = fastdelegate::FastDelegate4<int, int, int, bool>;
    using HitRecord = std::array<char, 128>;
    static constexpr int kMaxSelected = 10;
    static constexpr int kMarkRecordSize = 136;

    CObjectsIDSelector(const ComponentContext* context, int node);
    ~CObjectsIDSelector() override;

    bool Activate(unsigned int playerId, const ChangedHandler& onChanged);
    bool Deactivate();
    bool Active() const { return active_; }
    size_t SelectedCount() const { return selected_.size(); }
    int GridRange() const { return gridRange_; }

    bool AcceptLButtonDown(int kind, WinEventArgs* event, int* primary, int* secondary) override;
    int OnLButtonDown(WinEventArgs* event, int value) override;

  private:
    // 0 added, 1 refused (selection full), 2 removed.
    int Toggle(const HitRecord& record);
    void Mark(int objectId, const HitRecord& record, bool set);
    void ClearMarks();
    bool OnAnalysisData(int playerId, char* data, long type, long length, long realLength, void* reserved);
    bool OnPlayerStatus(int node, int playerId, Partsdeck::IPlayerMgrSet::PlayerStatus status,
                        Partsdeck::IPlayerMgrSet::PlayingSubState subState);

    ComponentContext context_{};
    const int node_;
    unsigned int playerId_ = 0;
    int drawKey_ = 0;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    Foundation::CSharedPtr<Partsdeck::IPlayerMgrSet> players_;
    bool active_ = false;
    std::map<int, HitRecord> selected_;
    std::atomic<int> gridRange_{8191};  // written by the play library's thread
    ChangedHandler onChanged_;
    Partsdeck::IPlayerMgrSet::DecodedFrameHandler analysisHandler_;
    Partsdeck::IPlayerMgrSet::StatusHandler statusHandler_;
};

}  // namespace Avcore
