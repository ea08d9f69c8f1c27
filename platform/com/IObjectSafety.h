#pragma once
// What a control tells its container about being driven by scripts and initialised from data.
#include <cstdint>

#include "platform/com/IUnknown.h"

namespace platform::com {

inline constexpr Guid IID_IObjectSafety{
    0x15C9E684, 0x8753, 0x4811, {0xB9, 0xE0, 0x13, 0x82, 0x96, 0xE8, 0x0F, 0xE2}};

constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 0x1;
constexpr std::uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 0x2;

class IObjectSafety : public IUnknown {
  public:
    virtual HRESULT GetInterfaceSafetyOptions(const Guid& iid, std::uint32_t* supported,
                                              std::uint32_t* enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const Guid& iid, std::uint32_t mask, std::uint32_t enabled) = 0;

  protected:
    ~IObjectSafety() = default;
};

}  // namespace platform::com
