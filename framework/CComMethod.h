#pragma once
// Foundation::CComMethod: a member function of an object exposed to the page by name, with the
// names of its parameters. The dispatcher tests a JSON request against it (CheckParams, MatchParams)
// and calls it (Invoke), which writes the styled reply {"id", "result"} to the result sink.
#include <json/json.h>

#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "framework/IComInterface.h"
#include "framework/JsonText.h"
#include "framework/ParamTraits.h"
#include "framework/ParamTuple.h"

namespace Foundation {

// Parses a request text and copies its "params" (null when absent); false when it does not parse.
bool ExtractParams(const char* text, Json::Value& params);

// The reply text {"id": id, "result": result}, styled.
std::string WriteMethodReply(int id, const Json::Value& result);

template <class Class, class MemberFunction, class Tuple, class Ret>
class CComMethod;

template <class Class, class MemberFunction, class... T, class Ret>
class CComMethod<Class, MemberFunction, ParamTuple<T...>, Ret> final : public IComInterface {
  public:
    using Tuple = ParamTuple<T...>;
    static constexpr int kCount = Tuple::kCount;

    template <class... Names>
    CComMethod(Class* object, MemberFunction function, Names... names)
        : object_(object), function_(function), params_(names...) {}

    int GetParamCount() override { return kCount; }

    const char* GetParamDescription() override { return params_.Description().c_str(); }

    bool CheckParams(char* nameBuffer, int count) override {
        if (count != kCount) {
            return false;
        }
        for (const std::string& name : params_.Names()) {
            if (name.size() > static_cast<size_t>(kMaxParamNameLength)) {
                return false;
            }
        }
        if (nameBuffer == nullptr) {
            return true;
        }
        // Without terminators: the caller's buffer is zero-filled.
        for (int i = 0; i < kCount; ++i) {
            const std::string& name = params_.Name(i);
            std::memcpy(nameBuffer + kParamNameSlotSize * i, name.data(), name.size());
        }
        return true;
    }

    bool MatchParams(int count, const char* request) override {
        if constexpr (kCount == 0) {
            return count == 0;
        } else {
            Json::Value params;
            if (!ExtractParams(request, params) || count != kCount || !params.isObject()) {
                return false;
            }
            return MatchAll(params, std::index_sequence_for<T...>());
        }
    }

    bool Invoke(int id, const char* request, ResultSink* sink) override {
        try {
            Json::Value params;
            if constexpr (kCount > 0) {
                if (!ExtractParams(request, params)) {
                    return false;
                }
            }
            Json::Value result = Call(params, std::index_sequence_for<T...>());
            if (sink != nullptr && !sink->empty()) {
                const std::string reply = WriteMethodReply(id, result);
                (*sink)(reply.c_str());
            }
            return true;
        } catch (...) {
            // A failing method must not unwind into the host's library.
            return false;
        }
    }

  private:
    template <size_t... I>
    bool MatchAll(const Json::Value& params, std::index_sequence<I...>) const {
        return (MatchOne<T>(params, params_.Name(static_cast<int>(I))) && ...);
    }

    template <class P>
    static bool MatchOne(const Json::Value& params, const std::string& name) {
        const Json::Value* value = params.find(name.data(), name.data() + name.size());
        return value != nullptr && Detail::ParamTraitsOf<P>::Accepts(*value);
    }

    template <class P>
    static decltype(auto) ReadOne(const Json::Value& params, const std::string& name) {
        static const Json::Value kMissing;
        const Json::Value* value =
            params.isObject() ? params.find(name.data(), name.data() + name.size()) : nullptr;
        return Detail::ParamTraitsOf<P>::Read(value != nullptr ? *value : kMissing);
    }

    template <size_t... I>
    Json::Value Call(const Json::Value& params, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<Ret>) {
            (object_->*function_)(ReadOne<T>(params, params_.Name(static_cast<int>(I)))...);
            return Json::Value();
        } else {
            return Detail::ResultToJson(
                (object_->*function_)(ReadOne<T>(params, params_.Name(static_cast<int>(I)))...));
        }
    }

    Class* object_;
    MemberFunction function_;
    Tuple params_;
};

// MakeComMethod(this, &CThing::Resize, "left", "top", "width", "height"): a new method object for
// ComponentContext::RegisterMethod, which owns it from then on.
template <class Class, class Object, class Ret, class... T, class... Names>
IComInterface* MakeComMethod(Object* object, Ret (Class::*function)(T...), Names... names) {
    static_assert(sizeof...(Names) == sizeof...(T), "one name per parameter");
    using Method = CComMethod<Class, Ret (Class::*)(T...), ParamTuple<T...>, Ret>;
    return new Method(object, function, names...);
}
template <class Class, class Object, class Ret, class... T, class... Names>
IComInterface* MakeComMethod(const Object* object, Ret (Class::*function)(T...) const, Names... names) {
    static_assert(sizeof...(Names) == sizeof...(T), "one name per parameter");
    using Method = CComMethod<const Class, Ret (Class::*)(T...) const, ParamTuple<T...>, Ret>;
    return new Method(object, function, names...);
}

}  // namespace Foundation
