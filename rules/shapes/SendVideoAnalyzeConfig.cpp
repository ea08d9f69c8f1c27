#include "rules/shapes/SendVideoAnalyzeConfig.h"

#include "framework/ComponentHelpers.h"

namespace Rulepen {

void SendVideoAnalyzeConfig(const ComponentContext* context, const Json::Value& params) {
    Foundation::FirePageEvent(context, "VideoAnalyzeConfig", params);
}

}  // namespace Rulepen
