#include "media/calibration/CResolutionFraudProcessor.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "media/players/CMultiVideoDisplay.h"

namespace Avcore {

namespace {

// A member as an int; missing or not a number reads as 0.
int IntOf(const Json::Value& entry, const char* name) {
    if (!entry.isObject()) {
        return 0;
    }
    const Json::Value& value = entry[name];
    return value.isInt() ? value.asInt() : 0;
}

}  // namespace

CResolutionFraudProcessor::CResolutionFraudProcessor(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    using C = CResolutionFraudProcessor;
    // Page method "EnableResolutionFraud": the sizes channel's pictures are reported at, from a list of {"OWidth", "OHeight", "DWidth", "DHeight"} (the first entry of a size stays); false for a config that is not a list (a text, a number or an object included).
    bindings_.RegisterMethod("EnableResolutionFraud", 0,
                             Foundation::MakeComMethod(this, &C::EnableResolutionFraud, "channel", "config"));
    // Page method "DisableResolutionFraud": channel's pictures are reported at their own size again; true.
    bindings_.RegisterMethod("DisableResolutionFraud", 0,
                             Foundation::MakeComMethod(this, &C::DisableResolutionFraud, "channel"));
    bindings_.Connect("ImplComLoaded", fastdelegate::FastDelegate0<>(this, &C::OnImplComLoaded));
}

CResolutionFraudProcessor::~CResolutionFraudProcessor() {
    bindings_.Release();
    // The display must not ask an object that has gone.
    if (installed_) {
        auto display = Foundation::QueryInterfaceSetOf<CMultiVideoDisplay>(&context_, "");
        if (display) {
            display->SetResolutionLookup(CMultiVideoDisplay::ResolutionLookup());
        }
    }
}

void CResolutionFraudProcessor::InstallLookup() {
    auto display = Foundation::QueryInterfaceSetOf<CMultiVideoDisplay>(&context_, "");
    if (display) {
        display->SetResolutionLookup(CMultiVideoDisplay::ResolutionLookup(this, &CResolutionFraudProcessor::Lookup));
        installed_ = true;
    }
}

bool CResolutionFraudProcessor::EnableResolutionFraud(int channel, Foundation::JsonList config) {
    const Json::Value& entries = config.Get();
    if (!entries.isArray()) {
        return false;
    }
    InstallLookup();
    for (const Json::Value& entry : entries) {
        const Key key{channel, IntOf(entry, "OWidth"), IntOf(entry, "OHeight")};
        // The first value of a key stays.
        table_.emplace(key, Size{IntOf(entry, "DWidth"), IntOf(entry, "DHeight")});
    }
    return true;
}

bool CResolutionFraudProcessor::DisableResolutionFraud(int channel) {
    for (auto it = table_.begin(); it != table_.end();) {
        it = std::get<0>(it->first) == channel ? table_.erase(it) : std::next(it);
    }
    return true;
}

bool CResolutionFraudProcessor::Lookup(int channel, int* width, int* height) {
    if (width == nullptr || height == nullptr) {
        return false;
    }
    auto found = table_.find(Key{channel, *width, *height});
    if (found == table_.end()) {
        return false;
    }
    *width = found->second.first;
    *height = found->second.second;
    return true;
}

}  // namespace Avcore
