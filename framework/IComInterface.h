#pragma once
// Foundation::IComInterface: a page method callable by name with JSON parameters.
// The slot order is part of the contract between libraries.
#include "framework/FastDelegate.h"

namespace Foundation {

// Receives the reply text of a page method; empty for calls that are answered elsewhere.
using ResultSink = fastdelegate::FastDelegate1<const char*>;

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
    virtual bool Invoke(int id, const char* request, ResultSink* sink) = 0;
};

}  // namespace Foundation
