#include "media/calibration/CAutoFocusInfoPulisher.h"

#include "framework/CComMethod.h"

namespace Avcore {

CAutoFocusInfoPulisher::CAutoFocusInfoPulisher(const ComponentContext* context)
    // Page event "FocusStatus" {focus, zoom, focusStatus, channel}: the focus and zoom the stream reports, with the focusing state.
    : CStreamInfoPublisher(context, "FocusStatus") {
    using C = CAutoFocusInfoPulisher;
    // Page method "ActivateAutoFocus": the focus state the stream of the window of node viewIndex (its first view) reports is sent as "FocusStatus" (enable) or no longer; true when done, false when enabling a window that plays nothing.
    bindings_.RegisterMethod("ActivateAutoFocus", 0,
                             Foundation::MakeComMethod(this, &C::ActivateAutoFocus, "viewIndex", "enable"));
    // Page method "ActivateAutoFocus" (nodeIndex, viewIndex, enable): the same for the window of node nodeIndex and view viewIndex.
    bindings_.RegisterMethod(
        "ActivateAutoFocus", 0,
        Foundation::MakeComMethod(this, &C::ActivateAutoFocusOfNode, "nodeIndex", "viewIndex", "enable"));
}

bool CAutoFocusInfoPulisher::ActivateAutoFocus(int viewIndex, bool enable) {
    return Switch(viewIndex, 0, enable);
}

bool CAutoFocusInfoPulisher::ActivateAutoFocusOfNode(int nodeIndex, int viewIndex, bool enable) {
    return Switch(nodeIndex, viewIndex, enable);
}

void CAutoFocusInfoPulisher::OnStreamJson(int playerId, const Json::Value& root) {
    if (!root.isObject()) {
        return;
    }
    const Json::Value& status = root["FocusStatus"];
    // Focus and zoom must be written as reals: a whole number without a fraction does not count.
    if (!status.isObject() || status["Focus"].type() != Json::realValue ||
        status["Zoom"].type() != Json::realValue || !status["Status"].isString()) {
        return;
    }
    Json::Value params;
    params["focus"] = status["Focus"].asDouble();
    params["zoom"] = status["Zoom"].asDouble();
    params["focusStatus"] = status["Status"].asString();
    params["channel"] = ChannelOf(playerId);
    SendEvent("FocusStatus", params);
}

}  // namespace Avcore
