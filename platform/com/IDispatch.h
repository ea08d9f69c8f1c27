#pragma once
// Late-bound calls by dispatch id, with names looked up first.
#include <string>
#include <vector>

#include "platform/com/DispParams.h"
#include "platform/com/IUnknown.h"
#include "platform/com/Variant.h"

namespace platform::com {

// {00020400-0000-0000-C000-000000000046}
inline constexpr Guid IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IDispatch : public IUnknown {
  public:
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LocaleId locale, void** info) = 0;
    // One id per name; names that are unknown get DISPID_UNKNOWN (or whatever the object answers).
    virtual HRESULT GetIDsOfNames(const Guid& iid, const std::vector<std::u16string>& names, LocaleId locale,
                                  DispId* ids) = 0;
    // `result` may be null when the caller wants none.
    virtual HRESULT Invoke(DispId member, const Guid& iid, LocaleId locale, std::uint16_t flags,
                           DispParams& params, Variant* result) = 0;

  protected:
    ~IDispatch() = default;
};

}  // namespace platform::com
