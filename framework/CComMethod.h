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
#include "framework/PageMethodScope.h"
#include "framework/ParamTraits.h"
#include "framework/ParamTuple.h"

namespace Foundation {

// Parses a request text and copies its "params" (null when absent); false when it does not parse.
bool ExtractParams(const char* text, Json::Value& params);

// The reply text {"id": id, "result": result}, styled. Plain results are written directly, in the
// styled writer's own layout.
std::string WriteMethodReply(int id, const Json::Value& result);
std::string WriteMethodReply(int id, bool result);
std::string WriteMethodReply(int id, int result);
std::string WriteMethodReply(int id, long result);
std::string WriteMethodReply(int id, long long result);
std::string WriteMethodReply(int id, unsigned int result);
std::string WriteMethodReply(int id, double result);
std::string WriteMethodReply(int id, const char* result);
std::string WriteMethodReply(int id, const std::string& result);
// {"id": id, "result": null} for methods without a result.
std::string WriteMethodReply(int id);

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
            return ExtractParams(request, params) && MatchParsed(count, params);
        }
    }

    bool Invoke(int id, const char* request, ResultSink* sink) override {
        Json::Value params;
        if constexpr (kCount > 0) {
            if (!ExtractParams(request, params)) {
                return false;
            }
        }
        return InvokeWith(id, params, sink);
    }

    bool MatchParsedParams(int count, const Json::Value& params, IRequestText&) override {
        return MatchParsed(count, params);
    }

    bool InvokeParsed(int id, const Json::Value& params, IRequestText& request, ResultSink* sink) override {
        // Set in this method's own library, where its parameters are read and checked.
        const PageMethodScope scope(request.MethodName());
        return InvokeWith(id, params, sink);
    }

  private:
    bool MatchParsed(int count, const Json::Value& params) const {
        if constexpr (kCount == 0) {
            return count == 0;
        } else {
            return count == kCount && params.isObject() && MatchAll(params, std::index_sequence_for<T...>());
        }
    }

    bool InvokeWith(int id, const Json::Value& params, ResultSink* sink) {
        try {
            const bool wanted = sink != nullptr && !sink->empty();
            if constexpr (std::is_void_v<Ret>) {
                Call(params, std::index_sequence_for<T...>());
                if (wanted) {
                    (*sink)(WriteMethodReply(id).c_str());
                }
            } else {
                decltype(auto) result = Call(params, std::index_sequence_for<T...>());
                if (wanted) {
                    (*sink)(WriteMethodReply(id, result).c_str());
                }
            }
            return true;
        } catch (...) {
            // A failing method must not unwind into the host's library; the host answers the page.
            return false;
        }
    }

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

    // The method's own result, as it returns it.
    template <size_t... I>
    Ret Call(const Json::Value& params, std::index_sequence<I...>) {
        return (object_->*function_)(ReadOne<T>(params, params_.Name(static_cast<int>(I)))...);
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
