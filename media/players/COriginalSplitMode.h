#pragma once
// The picture as it is (split mode 0), with the overlay drawer over the whole window.
#include "framework/SharedPtr.h"
#include "interfaces/IMultiNodeDisplayMgrSet.h"
#include "media/players/ISplitMode.h"

namespace Avcore {

class COriginalSplitMode : public ISplitMode {
  public:
    COriginalSplitMode(const ComponentContext* context, int windowId, int playerId);

    bool Apply() override;
    bool ApplyParam(const Json::Value& param) override;
    void Release() override;
    void OnWindowRegion(int windowId, const wpRect& rect) override;

  private:
    Foundation::CSharedPtr<Partsdeck::IMultiNodeDisplayMgrSet> display_;
};

}  // namespace Avcore
