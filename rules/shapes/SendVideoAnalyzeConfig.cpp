#include "rules/shapes/SendVideoAnalyzeConfig.h"

#include "framework/ComponentHelpers.h"

namespace Rulepen {

void SendVideoAnalyzeConfig(const ComponentContext* context, const Json::Value& params) {
    // Page event "VideoAnalyzeConfig" {eventName, eventType, markedName, shapeType, shapeID, preState, curState, data}: a rule shape changed by mouse (eventType 0 with its points in data on the 8192 grid) or changed state.
    Foundation::FirePageEvent(context, "VideoAnalyzeConfig", params);
}

}  // namespace Rulepen
