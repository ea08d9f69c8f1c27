#include "adaptor/TranslatedCall.h"

#include <typeinfo>

#include "framework/JsonText.h"

namespace Tilebridge {

namespace {

// Foundation::any_cast trusts its caller about the held type; a reply's result may hold any of
// six, so the type is asked first.
template <class T>
const T* Held(const Foundation::Any& result) {
    return result.type() == typeid(T) ? Foundation::any_cast<T>(&result) : nullptr;
}

}  // namespace

std::string BuildCurrentRequest(const char* method, const Json::Value& params) {
    Json::Value request(Json::objectValue);
    request["method"] = method == nullptr ? "" : method;
    request["params"] = params;
    return Foundation::WriteStyledJson(request);
}

std::string CallCurrentMethod(const ComponentContext& context, const char* method,
                              const Json::Value& params) {
    if (context.CallMethodSync.empty()) {
        return std::string();
    }
    const std::string request = BuildCurrentRequest(method, params);
    // The host reuses the buffer behind the returned text at its next call: copied at once.
    const char* reply = context.CallMethodSync(request.c_str());
    return reply == nullptr ? std::string() : std::string(reply);
}

Foundation::Any ReadReplyResult(const std::string& reply) {
    Json::Value root;
    if (!Foundation::ParseJson(reply, root)) {
        return Foundation::Any();
    }
    const Json::Value result = root.isObject() && root.isMember("result") ? root["result"] : Json::Value();
    if (result.isString()) {
        return Foundation::Any(result.asString());
    }
    if (result.isBool()) {
        return Foundation::Any(result.asBool());
    }
    // isInt() also holds for a real with no fraction: 2.0 stays a real, so its kind is asked first.
    if (result.type() == Json::realValue) {
        return Foundation::Any(result.asDouble());
    }
    if (result.isInt()) {
        return Foundation::Any(result.asInt());
    }
    if (result.isUInt()) {
        return Foundation::Any(result.asUInt());
    }
    // 64-bit integers beyond both 32-bit ranges and every other kind stay JSON values.
    return Foundation::Any(result);
}

bool ResultAsBool(const Foundation::Any& result) {
    if (const bool* value = Held<bool>(result)) {
        return *value;
    }
    if (const int* value = Held<int>(result)) {
        return *value != 0;
    }
    if (const unsigned int* value = Held<unsigned int>(result)) {
        return *value != 0;
    }
    return false;
}

int ResultAsInt(const Foundation::Any& result) {
    if (const int* value = Held<int>(result)) {
        return *value;
    }
    if (const unsigned int* value = Held<unsigned int>(result)) {
        return static_cast<int>(*value);
    }
    return 0;
}

bool ResultIsZero(const Foundation::Any& result) {
    if (const int* value = Held<int>(result)) {
        return *value == 0;
    }
    if (const unsigned int* value = Held<unsigned int>(result)) {
        return *value == 0;
    }
    return false;
}

std::string ResultAsText(const Foundation::Any& result) {
    if (const std::string* value = Held<std::string>(result)) {
        return *value;
    }
    return std::string();
}

}  // namespace Tilebridge
