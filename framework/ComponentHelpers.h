#pragma once
// What every component object uses to reach its host through the ComponentContext: registering
// itself, fetching interface sets, connecting to host signals, sending page events and one query of
// the play library. Each tests the slot it uses and falls back to a default when it is empty.
#include <json/json.h>

#include <string>

#include "framework/Any.h"
#include "framework/ComponentContext.h"
#include "framework/SharedPtr.h"
#include "framework/TypeName.h"

namespace Foundation {

using RegisterInterfaceSlot = fastdelegate::FastDelegate3<const char*, const char*, Any*, bool>;
using GetInterfaceSlot = fastdelegate::FastDelegate2<const char*, const char*, Any>;
using ResolveFunctionSlot = fastdelegate::FastDelegate2<const char*, const char*, void*>;

// Registers the object held by `any` under ("", typeName); false when the slot is empty.
bool RegisterImplObject(const RegisterInterfaceSlot& registerSlot, const char* typeName, Any* any);
bool RegisterImplObject(const ComponentContext* context, const char* typeName, Any* any);

// The registered value under (objectName, typeName), or an empty Any.
Any QueryInterfaceSet(const GetInterfaceSlot& getSlot, const char* objectName, const char* typeName);
Any QueryInterfaceSet(const ComponentContext* context, const char* objectName, const char* typeName);

// The shared pointer held by an Any from QueryInterfaceSet; an empty pointer for an empty Any
// (unlike any_cast, which throws).
template <class T>
CSharedPtr<T> SharedFromAny(const Any& any) {
    const CSharedPtr<T>* held = any_cast<CSharedPtr<T>>(&any);
    return held != nullptr ? *held : CSharedPtr<T>();
}

// Fetches the set registered under (objectName, TypeNameKey<T>()); empty when absent.
template <class T>
CSharedPtr<T> QueryInterfaceSetOf(const ComponentContext* context, const char* objectName) {
    return SharedFromAny<T>(QueryInterfaceSet(context, objectName, TypeNameKey<T>()));
}

// Connects {object, member} to the host signal `name`; false when the slot is empty or the name is
// not registered. Works for any delegate type: the signal takes out the type it was made with.
template <class Delegate>
bool ConnectHostSignal(const ComponentContext* context, const char* name, const Delegate& handler) {
    if (context == nullptr || context->ConnectSignal.empty()) {
        return false;
    }
    Any any(handler);
    return context->ConnectSignal(name, &any);
}
template <class Delegate>
bool DisconnectHostSignal(const ComponentContext* context, const char* name, const Delegate& handler) {
    if (context == nullptr || context->DisconnectSignal.empty()) {
        return false;
    }
    Any any(handler);
    return context->DisconnectSignal(name, &any);
}

// Sends {"event": eventName, "params": params} as one line through SendPageText when it is set.
void FirePageEvent(const ComponentContext* context, const char* eventName, const Json::Value& params);

// The answer of a page method that answers later (level 5: it was handed the request's id), written
// as the dispatcher writes an answer at once, through SendPageText when it is set.
void SendLaterAnswer(const ComponentContext* context, int id, bool result);
void SendLaterAnswer(const ComponentContext* context, int id, int result);
void SendLaterAnswer(const ComponentContext* context, int id, const std::string& result);
void SendLaterAnswer(const ComponentContext* context, int id, const Json::Value& result);
// The same for an answer written already with WriteMethodReply: a large result is written on the
// worker that made it, so that the component thread only sends it.
void SendLaterAnswerText(const ComponentContext* context, const std::string& reply);

// Calls REEL_QueryInfo of "Sdkshelf\Reelcast", looked up at every call; 0 when it cannot be found.
int CallReelQueryInfo(const ResolveFunctionSlot& resolverSlot, int port, int kind, char* buffer,
                      int bufferSize, int* returned);
int CallReelQueryInfo(const ComponentContext* context, int port, int kind, char* buffer, int bufferSize,
                      int* returned);

}  // namespace Foundation
