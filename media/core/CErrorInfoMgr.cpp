/*
 * Keeps one text per name in errorTexts_, where a later text for the same name replaces the
 * earlier one. The constructor registers the page method at once, while the set's slots are bound
 * only when "InterfaceInstantiationSignal" fires. Both roads then work on the same map.
 */
#include "media/core/CErrorInfoMgr.h"

#include <json/json.h>

#include "framework/CComMethod.h"
#include "framework/ComponentHelpers.h"
#include "framework/JsonText.h"
#include "interfaces/IErrorInfoMgrSet.h"

namespace Avcore {

CErrorInfoMgr::CErrorInfoMgr(const ComponentContext* context) {
    if (context != nullptr) {
        ComponentContext::CopyFrom(context_, *context);
    }
    bindings_.Connect("InterfaceInstantiationSignal",
                      fastdelegate::FastDelegate0<>(this, &CErrorInfoMgr::OnInterfaceInstantiation));
    // Page method "GetLastError": the error text the component of svrName keeps for its last failure, as JSON text or plain text.
    bindings_.RegisterMethod("GetLastError", 0,
                             Foundation::MakeComMethod(this, &CErrorInfoMgr::GetLastError, "svrName"));
}

void CErrorInfoMgr::OnInterfaceInstantiation() {
    auto set = Foundation::QueryInterfaceSetOf<Partsdeck::IErrorInfoMgrSet>(&context_, "");
    if (!set) {
        return;
    }
    set->SetLastError.bind(this, &CErrorInfoMgr::SetLastError);
    set->GetLastError.bind(this, &CErrorInfoMgr::GetLastError);
    set->GetAllErrors.bind(this, &CErrorInfoMgr::GetAllErrors);
}

bool CErrorInfoMgr::SetLastError(const char* name, const char* info) {
    // Null is refused, but an empty info is stored and then reads back just like a name that has
    // no entry.
    if (name == nullptr || info == nullptr) {
        return false;
    }
    errorTexts_[name] = info;
    return true;
}

const char* CErrorInfoMgr::GetLastError(const char* name) {
    if (name == nullptr) {
        return "";
    }
    auto found = errorTexts_.find(name);
    // The pointer belongs to the map entry, so a caller that keeps the text must copy it before
    // the next SetLastError for that name.
    return found == errorTexts_.end() ? "" : found->second.c_str();
}

const char* CErrorInfoMgr::GetAllErrors() {
    Json::Value all;
    for (const auto& [name, info] : errorTexts_) {
        all["method"] = name;
        all["info"] = info;
    }
    // Held in a member so that the returned pointer outlives this call; the next call replaces the
    // text.
    allErrorsText_ = Foundation::WriteStyledJson(all);
    return allErrorsText_.c_str();
}

}  // namespace Avcore
