#pragma once
// Sends the page "FocusStatus" (focus, zoom, focus state and channel) from the "FocusStatus" object
// a camera embeds in its stream, while the page has switched the window on ("ActivateAutoFocus").
#include "framework/TypeName.h"
#include "media/calibration/CStreamInfoPublisher.h"

namespace Avcore {

class CAutoFocusInfoPulisher : public CStreamInfoPublisher {
  public:
    explicit CAutoFocusInfoPulisher(const ComponentContext* context);

    // Page method "ActivateAutoFocus", by view index or by node and view index.
    bool ActivateAutoFocus(int viewIndex, bool enable);
    bool ActivateAutoFocusOfNode(int nodeIndex, int viewIndex, bool enable);

  private:
    void OnStreamJson(int playerId, const Json::Value& root) override;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CAutoFocusInfoPulisher);
