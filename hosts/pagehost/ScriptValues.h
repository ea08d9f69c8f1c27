#pragma once
// Conversions between the page's automation values and the JSON of page calls.
#include <json/json.h>

#include "framework/ComponentContext.h"
#include "platform/com/Variant.h"

namespace Pagehost {

// A listener argument of a component (InvokePageListener) as an automation argument.
platform::com::Variant ListenerArgument(const PageListenerArg& argument);
// A script call's argument as a JSON value; false for a type that is left out of the call.
bool ArgumentToJson(const platform::com::Variant& argument, Json::Value& value);
// A page method's "result" as the script call's return value.
platform::com::Variant ResultToVariant(const Json::Value& result);

}  // namespace Pagehost
