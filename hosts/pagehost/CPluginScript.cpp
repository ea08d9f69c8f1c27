// The script path: calls by name through the dispatch object, with positional arguments and the
// method's result as the call's return value.
#include <json/json.h>

#include <array>
#include <cstring>

#include "framework/JsonText.h"
#include "hosts/pagehost/CPlugin.h"
#include "hosts/pagehost/ScriptValues.h"
#include "platform/com/Utf16.h"

namespace Pagehost {

namespace com = platform::com;

namespace {

using ParamNameBuffer = std::array<char, Foundation::kParamNameBufferSize>;

std::string ParamName(const ParamNameBuffer& names, int index) {
    const char* slot = names.data() + index * Foundation::kParamNameSlotSize;
    return std::string(slot, strnlen(slot, Foundation::kParamNameSlotSize));
}

// {"params": {...}} with the call's arguments under the overload's parameter names.
std::string ScriptRequest(const ParamNameBuffer& names, const com::DispParams& params, int count) {
    Json::Value object(Json::objectValue);
    for (int i = 0; i < count && i < Foundation::kParamNameSlots; ++i) {
        const std::string name = ParamName(names, i);
        const com::Variant* argument = params.Argument(static_cast<std::size_t>(i));
        Json::Value value;
        if (name.empty() || argument == nullptr || !ArgumentToJson(*argument, value)) {
            continue;
        }
        object[name] = value;
    }
    Json::Value request(Json::objectValue);
    request["params"] = object;
    return Foundation::WriteStyledJson(request);
}

}  // namespace

void CPlugin::CallByName(const std::string& name, com::DispParams& params, com::Variant* result) {
    const Foundation::MethodRegistry::Overloads* found = registries_.Dispatcher().Methods().Find(name);
    if (found == nullptr) {
        return;
    }
    // A copy: an invoked method may register further methods.
    const Foundation::MethodRegistry::Overloads overloads = *found;
    const int count = static_cast<int>(params.Count());
    const Foundation::MethodOverload* best = nullptr;
    std::string bestText;
    int bestLevel = -1;
    for (const Foundation::MethodOverload& overload : overloads) {
        ParamNameBuffer names{};
        if (!overload.method->CheckParams(names.data(), count)) {
            continue;
        }
        std::string text = ScriptRequest(names, params, count);
        // The highest level wins; of equal levels the earlier overload.
        if (overload.method->MatchParams(count, text.c_str()) && overload.level > bestLevel) {
            best = &overload;
            bestText = std::move(text);
            bestLevel = overload.level;
        }
    }
    if (best == nullptr) {
        return;
    }
    Foundation::ResultSink sink(this, &CPlugin::SendReply);
    // A method that failed while it ran gives the script no value, not the reply of an earlier call.
    if (!best->method->Invoke(0, bestText.c_str(), &sink) || result == nullptr) {
        return;
    }
    Json::Value reply;
    if (!Foundation::ParseJson(LastReply(), reply) || !reply.isObject()) {
        return;
    }
    const Json::Value& value = reply["result"];
    if (value.isNull()) {
        return;
    }
    *result = ResultToVariant(value);
}

HRESULT CPlugin::AddEventListenerByScript(com::DispParams* params, com::Variant* /*result*/) {
    if (params == nullptr || params->Count() < 2) {
        return com::DISP_E_BADPARAMCOUNT;
    }
    // Stored last argument first: the function is the last argument, the name the one before it.
    const com::Variant& function = params->args[0];
    const com::Variant& name = params->args[1];
    if (name.Type() != com::VT_BSTR) {
        return com::DISP_E_TYPEMISMATCH;
    }
    AddEventListener(com::Utf16ToAnsi(name.AsText()), function.AsDispatch());
    return com::S_OK;
}

}  // namespace Pagehost
