#pragma once
// Late-bound calls on one automation object: created from a program identifier or attached to an
// object a call returned, invoked by fixed dispatch id, released when done.
#include <string>
#include <vector>

#include "platform/com/IDispatch.h"
#include "platform/com/Variant.h"

namespace Sheetio {

class CDispatchDriver {
  public:
    CDispatchDriver() = default;
    ~CDispatchDriver() { Release(); }
    CDispatchDriver(const CDispatchDriver&) = delete;
    CDispatchDriver& operator=(const CDispatchDriver&) = delete;
    CDispatchDriver(CDispatchDriver&& other) noexcept;
    CDispatchDriver& operator=(CDispatchDriver&& other) noexcept;

    // False when no installed program answers to the identifier.
    bool CreateDispatch(const std::string& progId);
    // Takes the object out of a call's result; false when it holds none.
    bool Attach(const platform::com::Variant& object);
    void Release();
    bool Empty() const { return object_ == nullptr; }

    // Arguments in call order. False when the object is empty or the call fails.
    bool Get(platform::com::DispId member, const std::vector<platform::com::Variant>& args,
             platform::com::Variant& result);
    bool Put(platform::com::DispId member, const platform::com::Variant& value);
    bool Method(platform::com::DispId member, const std::vector<platform::com::Variant>& args,
                platform::com::Variant* result = nullptr);
    // A property that is an object, attached to `target`.
    bool GetObject(platform::com::DispId member, const std::vector<platform::com::Variant>& args,
                   CDispatchDriver& target);

    // The object as an argument of another call (one more reference, held by the variant).
    platform::com::Variant AsArgument() const;

    // Reading results.
    static bool ToInt(const platform::com::Variant& value, int& out);
    static bool ToDouble(const platform::com::Variant& value, double& out);
    static std::string ToText(const platform::com::Variant& value);

    // The variant of a left-out optional argument.
    static platform::com::Variant Missing();
    static platform::com::Variant Text(const std::string& text);

  private:
    bool Invoke(platform::com::DispId member, std::uint16_t flags, std::vector<platform::com::Variant> args,
                platform::com::Variant* result);

    platform::com::IDispatch* object_ = nullptr;
};

}  // namespace Sheetio
