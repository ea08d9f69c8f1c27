#pragma once
// What the split modes with electronic-PTZ sub-views share: the embedded CSplitModeHelper, which
// keeps the sub-views and follows targets, and the display set. Tracking settings go to the helper.
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/players/CSplitModeHelper.h"
#include "media/players/ISplitMode.h"

namespace Avcore {

class CSubViewSplitMode : public ISplitMode {
  public:
    CSubViewSplitMode(const ComponentContext* context, int windowId, int playerId, int subViewCount);
    ~CSubViewSplitMode() override;

    void SetTrackTime(int minTime, int maxTime) override;
    bool EnableOperation(bool enable) override;
    bool SetTrackMode(int mode) override;

    CSplitModeHelper& Helper() { return helper_; }

  protected:
    CSplitModeHelper helper_;
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
};

// The modes whose sub-views the play library lays out itself: no layout, drawing or display region
// of their own.
class CLibraryLaidSplitMode : public CSubViewSplitMode {
  public:
    CLibraryLaidSplitMode(const ComponentContext* context, int windowId, int playerId, int subViewCount,
                          int splitMode);

    bool Apply() override;
    bool ApplyParam(const Json::Value& param) override;
    void Release() override;

  private:
    int splitMode_;
};

}  // namespace Avcore
