#pragma once
// The super regions of one player's window: creates them, chooses the current one, deletes with the
// right button and passes the page's settings on. Regions once made stay in the list; the count says
// how many are in use.
#include <memory>
#include <string>
#include <vector>

#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/core/IWinEventHandler.h"
#include "media/ptz/CSuperArea.h"

namespace Avcore {

class CSuperAreaList : public Foundation::IWinEventHandler {
  public:
    // Regions one window may carry; a larger count from the page is refused.
    static constexpr int kMaxRegions = 1024;
    static constexpr int kMaxTipLength = 1024;

    CSuperAreaList(const ComponentContext* context, int nodeIndex, int playerId);
    CSuperAreaList(const CSuperAreaList&) = delete;
    CSuperAreaList& operator=(const CSuperAreaList&) = delete;
    ~CSuperAreaList() override;

    bool CreateRegions(int count);
    void SetProperty(bool filled, bool resizable, bool deletable);
    void SetEditable(bool editable);
    bool SetPriority(int level);
    bool SelectRegion(int index);
    bool SetRegionData(int index, int left, int top, int right, int bottom);
    bool DeleteRegion(int index);
    bool ResetAll();
    bool DisableAll();
    bool SetTip(int index, const char* text);
    void SetCurrent(int index) { current_ = index; }

    bool AcceptRButtonDown(int, WinEventArgs* event, int* primary, int* secondary) override;
    int OnRButtonDown(WinEventArgs* event, int secondary) override;
    // "FuncStatusChangedSignal" of the digital zoom.
    void OnFuncStatusChanged(char* name, int nodeIndex, bool on);

    int CurrentIndex() const { return current_; }
    int Count() const { return count_; }
    bool IsDeletable() const { return deletable_; }
    int AcceptPriority() const { return acceptPriority_; }
    // The region of that index, null outside the regions made.
    CSuperArea* Region(int index);

  private:
    bool InUse(int index) const {
        return index >= 0 && index < count_ && index < static_cast<int>(regions_.size());
    }
    int InUseCount() const { return std::min(count_, static_cast<int>(regions_.size())); }

    std::vector<std::unique_ptr<CSuperArea>> regions_;
    ComponentContext context_{};
    int current_ = -1;
    int count_ = 0;
    int nodeIndex_;
    int playerId_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
    bool deletable_ = false;
    bool resizable_ = false;
    bool filled_ = false;
    int acceptPriority_ = 5;
    bool joined_ = false;
};

}  // namespace Avcore
