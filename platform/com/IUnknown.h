#pragma once
// The root interface of every object: interface lookup and a reference count.
#include <cstdint>

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"

namespace platform::com {

// {00000000-0000-0000-C000-000000000046}
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
  public:
    // On success *object holds one more reference; on failure it is null.
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    // The object may be gone when this returns 0.
    virtual std::uint32_t Release() = 0;

  protected:
    // Objects end through Release, never through delete of an interface pointer.
    ~IUnknown() = default;
};

}  // namespace platform::com
