#pragma once
// The translated call every object of the adaptor makes: an older page method becomes one current
// request {"method", "params"} (no "id"), run at once on the calling thread through the host's
// synchronous call, and the reply's "result" is read back as the older method expects it.
#include <json/json.h>

#include <string>

#include "framework/Any.h"
#include "framework/ComponentContext.h"

namespace Tilebridge {

// The styled request text {"method": method, "params": params}.
std::string BuildCurrentRequest(const char* method, const Json::Value& params);

// Runs the request and gives a copy of the reply text; "" when the slot is empty or no overload of
// the method accepted the request.
std::string CallCurrentMethod(const ComponentContext& context, const char* method, const Json::Value& params);

// The reply's "result" by its JSON type: std::string, bool, int, unsigned int, double, or the
// Json::Value itself (null, array, object, missing); empty when the text does not parse.
Foundation::Any ReadReplyResult(const std::string& reply);

// The result as the older method takes it; anything else counts as false, 0 or "". An integer
// (signed or unsigned) taken as a truth value is true when it is not 0.
bool ResultAsBool(const Foundation::Any& result);
int ResultAsInt(const Foundation::Any& result);
std::string ResultAsText(const Foundation::Any& result);
// For a current method that answers an integer code: true only for the integer 0 (done).
bool ResultIsZero(const Foundation::Any& result);

}  // namespace Tilebridge
