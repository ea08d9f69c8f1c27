/*
 * Stores page methods by name and, when a new one would answer the same parameters as a stored
 * one, lets the level decide which object is kept and which is deleted.
 */
#include "framework/MethodRegistry.h"

#include "framework/JsonText.h"

namespace Foundation {

bool MethodRegistry::SameSignature(IComInterface& existing, IComInterface& candidate) {
    const int count = candidate.GetParamCount();
    Json::Value description;
    if (count < 0 || !ParseJson(candidate.GetParamDescription(), description)) {
        return false;  // parameterless methods never replace each other
    }
    Json::Value probe(Json::objectValue);
    // The newcomer's own parameter description serves as a sample request: if the stored method
    // matches it, the two count as one signature.
    probe["params"] = description;
    return existing.MatchParams(count, WriteStyledJson(probe).c_str());
}

bool MethodRegistry::Register(const char* name, int32_t level, IComInterface* method) {
    if (method == nullptr) {
        return false;
    }
    Overloads& overloads = methods_[name != nullptr ? name : ""];
    for (auto it = overloads.begin(); it != overloads.end();) {
        if (!SameSignature(*it->method, *method)) {
            ++it;
            continue;
        }
        // Ties go to the newcomer: against a stored level 3, level 2 is refused and level 3
        // replaces. True after a refusal still means the pointer is gone.
        if (level < it->level) {
            delete method;  // refused: a method of the same signature ranks higher
            return true;
        }
        delete it->method;
        it = overloads.erase(it);
    }
    overloads.push_back(MethodOverload{level, method});
    return true;
}

const MethodRegistry::Overloads* MethodRegistry::Find(std::string_view name) const {
    // The transparent comparator looks up a string_view without building a string.
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

void MethodRegistry::Clear() {
    // Taken out first: a method's destructor must not find a half-emptied registry.
    std::map<std::string, Overloads, std::less<>> methods;
    methods.swap(methods_);
    for (auto& [name, overloads] : methods) {
        for (MethodOverload& overload : overloads) {
            delete overload.method;
        }
    }
}

}  // namespace Foundation
