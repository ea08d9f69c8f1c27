#pragma once
// Foundation::IComInterface: a page method callable by name with JSON parameters.
// The slot order is part of the contract between libraries.
#include <json/json.h>

#include "framework/FastDelegate.h"

namespace Foundation {

// Receives the reply text of a page method; empty for calls that are answered elsewhere.
using ResultSink = fastdelegate::FastDelegate1<const char*>;

// The request text of a call, written only when a method asks for it.
class IRequestText {
public:
    virtual const char* Text() = 0;
    // The name of the page method called; "" where the host does not say.
    virtual const char* MethodName() { return ""; }

protected:
    ~IRequestText() = default;
};

// Ten slots of 100 characters: CheckParams copies a method's parameter names into it.
constexpr int kParamNameSlots = 10;
constexpr int kParamNameSlotSize = 100;
constexpr int kParamNameBufferSize = kParamNameSlots * kParamNameSlotSize;
// Longest parameter name accepted.
constexpr int kMaxParamNameLength = 98;

class IComInterface {
public:
    virtual ~IComInterface() = default;
    virtual int GetParamCount() = 0;
    virtual const char* GetParamDescription() = 0;
    virtual bool CheckParams(char* nameBuffer, int count) = 0;
    virtual bool MatchParams(int count, const char* request) = 0;
    // False when the text does not parse or the method failed while it ran (nothing was answered).
    virtual bool Invoke(int id, const char* request, ResultSink* sink) = 0;

    // After the five slots above: the same two steps on the request's parsed "params", so a call is
    // parsed once. A method that only reads texts keeps these defaults, which hand it the text.
    virtual bool MatchParsedParams(int count, const Json::Value& /*params*/, IRequestText& request) {
        return MatchParams(count, request.Text());
    }
    virtual bool InvokeParsed(int id, const Json::Value& /*params*/, IRequestText& request, ResultSink* sink) {
        return Invoke(id, request.Text(), sink);
    }
};

}  // namespace Foundation
