#pragma once
// Sends the page "DepthFieldStatus" with the "DepthFieldStatus" member a camera embeds in its
// stream, while the page has switched the window on ("SetDepthFieldEnable").
#include "framework/TypeName.h"
#include "media/calibration/CStreamInfoPublisher.h"

namespace Avcore {

class CDepthFieldInfoPulisher : public CStreamInfoPublisher {
  public:
    explicit CDepthFieldInfoPulisher(const ComponentContext* context);

    // Page method "SetDepthFieldEnable".
    bool SetDepthFieldEnable(int viewIndex, bool enable);

  private:
    void OnStreamJson(int playerId, const Json::Value& root) override;
};

}  // namespace Avcore

FOUNDATION_TYPE_NAME(class, Avcore::CDepthFieldInfoPulisher);
