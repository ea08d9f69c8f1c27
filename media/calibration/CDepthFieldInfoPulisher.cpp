#include "media/calibration/CDepthFieldInfoPulisher.h"

#include "framework/CComMethod.h"

namespace Avcore {

CDepthFieldInfoPulisher::CDepthFieldInfoPulisher(const ComponentContext* context)
    // Page event "DepthFieldStatus": the depth-of-field state the stream carries, as the device gives it.
    : CStreamInfoPublisher(context, "DepthFieldStatus") {
    // Page method "SetDepthFieldEnable": the stream's depth-of-field state of window viewIndex sent as "DepthFieldStatus" (enable) or not; true when done.
    bindings_.RegisterMethod(
        "SetDepthFieldEnable", 0,
        Foundation::MakeComMethod(this, &CDepthFieldInfoPulisher::SetDepthFieldEnable, "viewIndex", "enable"));
}

bool CDepthFieldInfoPulisher::SetDepthFieldEnable(int viewIndex, bool enable) {
    return Switch(0, viewIndex, enable);
}

void CDepthFieldInfoPulisher::OnStreamJson(int, const Json::Value& root) {
    if (!root.isObject() || !root.isMember("DepthFieldStatus") || root["DepthFieldStatus"].isNull()) {
        return;
    }
    SendEvent("DepthFieldStatus", root["DepthFieldStatus"]);
}

}  // namespace Avcore
