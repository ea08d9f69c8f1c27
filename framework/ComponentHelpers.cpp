/*
 * Wraps single delegates of a host's ComponentContext so that a component can call them without
 * testing for null first. The overloads that take a context check that pointer and pass one slot
 * on to the overload that takes a slot, which tests it for emptiness before the call. Events are
 * built here as JSON and answers are written by WriteMethodReply, and both leave through
 * SendPageText. No state is kept between calls.
 */
#include "framework/ComponentHelpers.h"

#include <string>

#include "framework/CComMethod.h"
#include "framework/JsonText.h"

namespace Foundation {

namespace {
using ReelQueryInfoFn = int (*)(int port, int kind, char* buffer, int bufferSize, int* returned);
}  // namespace

bool RegisterImplObject(const RegisterInterfaceSlot& registerSlot, const char* typeName, Any* any) {
    if (registerSlot.empty()) {
        return false;
    }
    return registerSlot("", typeName, any);
}

bool RegisterImplObject(const ComponentContext* context, const char* typeName, Any* any) {
    if (context == nullptr) {
        return false;
    }
    return RegisterImplObject(context->RegisterInterface, typeName, any);
}

Any QueryInterfaceSet(const GetInterfaceSlot& getSlot, const char* objectName, const char* typeName) {
    if (getSlot.empty()) {
        return Any();
    }
    Any answer = getSlot(objectName, typeName);
    // An empty Any has no content to clone, so it is answered before content() is dereferenced.
    if (answer.empty()) {
        return Any();
    }
    // A clone made here, so the value's holder belongs to this library.
    return Any(answer.content()->clone());
}

Any QueryInterfaceSet(const ComponentContext* context, const char* objectName, const char* typeName) {
    if (context == nullptr) {
        return Any();
    }
    return QueryInterfaceSet(context->GetInterface, objectName, typeName);
}

void FirePageEvent(const ComponentContext* context, const char* eventName, const Json::Value& params) {
    if (context == nullptr || context->SendPageText.empty()) {
        return;
    }
    Json::Value event(Json::objectValue);
    // A null name is sent as "", since a Json::Value cannot be made from a null const char*.
    event["event"] = eventName != nullptr ? eventName : "";
    event["params"] = params;
    const std::string text = WriteFastJson(event);
    context->SendPageText(text.c_str());
}

namespace {

void SendText(const ComponentContext* context, const std::string& text) {
    if (context != nullptr && !context->SendPageText.empty()) {
        context->SendPageText(text.c_str());
    }
}

}  // namespace

// Pass text as a std::string: a bare const char* would pick this bool overload, because pointer to
// bool is a standard conversion and ranks before a class conversion.
void SendLaterAnswer(const ComponentContext* context, int id, bool result) {
    SendText(context, WriteMethodReply(id, result));
}

void SendLaterAnswer(const ComponentContext* context, int id, int result) {
    SendText(context, WriteMethodReply(id, result));
}

void SendLaterAnswer(const ComponentContext* context, int id, const std::string& result) {
    SendText(context, WriteMethodReply(id, result));
}

void SendLaterAnswer(const ComponentContext* context, int id, const Json::Value& result) {
    SendText(context, WriteMethodReply(id, result));
}

void SendLaterAnswerText(const ComponentContext* context, const std::string& reply) {
    SendText(context, reply);
}

int CallReelQueryInfo(const ResolveFunctionSlot& resolverSlot, int port, int kind, char* buffer,
                      int bufferSize, int* returned) {
    if (resolverSlot.empty()) {
        return 0;
    }
    // Both failures return 0, so a caller cannot tell them from a 0 that the function itself
    // returns.
    void* address = resolverSlot("Sdkshelf\\Reelcast", "REEL_QueryInfo");
    if (address == nullptr) {
        return 0;
    }
    // The resolver gives an untyped address; the signature rests on ReelQueryInfoFn alone.
    auto queryInfo = reinterpret_cast<ReelQueryInfoFn>(address);
    return queryInfo(port, kind, buffer, bufferSize, returned);
}

int CallReelQueryInfo(const ComponentContext* context, int port, int kind, char* buffer, int bufferSize,
                      int* returned) {
    if (context == nullptr) {
        return 0;
    }
    return CallReelQueryInfo(context->ResolveFunction, port, kind, buffer, bufferSize, returned);
}

}  // namespace Foundation
