#include "framework/CComMethod.h"

namespace Foundation {

bool ExtractParams(const char* text, Json::Value& params) {
    Json::Value root;
    if (!ParseJson(text, root)) {
        params = Json::Value();
        return false;
    }
    const Json::Value* found = root.isObject() ? root.find("params", "params" + 6) : nullptr;
    params = found != nullptr ? *found : Json::Value();
    return true;
}

std::string WriteMethodReply(int id, const Json::Value& result) {
    Json::Value reply(Json::objectValue);
    reply["id"] = id;
    reply["result"] = result;
    return WriteStyledJson(reply);
}

}  // namespace Foundation
